#pragma once

#include <QColor>
#include <QList>
#include <QStringList>

#include <optional>

class QPainter;
class QRectF;

// The coloured dots after a tagged name.
namespace TagDots {

// The dot colours of the tags, in tag order: the colour last seen for each
// name, else the colour its English label names ("Grey" counts as Gray);
// tags without a colour get no dot. At most the last three; one clear dot
// when no tag has a colour.
QList<QColor> colors(const QStringList& tags);

// The colour of a tag colour index (1 grey ... 7 orange); nothing outside 1 to 7.
std::optional<QColor> dotColor(int index);

// The width the dots take.
double width(qsizetype count);
// Draws the dots left-aligned in rect, centred vertically, each with a ring.
void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors, const QColor& ring);

}  // namespace TagDots
