#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <optional>

class QPainter;
class QRectF;

// The coloured dots after a tagged name: 9-point dots 5 apart, each later
// one drawn over the one before with a ring in the row's colour; a tag
// without a colour shows as a hollow ring.
namespace TagDots {

// The dot colours of the tags, in tag order, coloured as FinderTags::colorIndex
// says; tags without a colour get no dot. At most the last three; one clear
// (transparent) dot when no tag has a colour, none for no tags at all.
QList<QColor> colors(const QStringList& tags);

// The colour of a tag colour index (1 grey ... 7 orange); nothing outside 1 to 7.
std::optional<QColor> dotColor(int index);

// The width the dots take: 1 + (count − 1) × 5 + 9 + 1, or 0 for none.
double width(qsizetype count);
// The height they take: 11, or 9 for none.
double height(qsizetype count);
// Draws the dots from rect's left edge, centred vertically; ring separates
// each later dot from the one beneath.
void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors, const QColor& ring);

// A menu's round tag swatch of diameter × diameter: filled with the colour,
// or a thin hollow ring without one.
QPixmap dotImage(const std::optional<QColor>& color, int diameter);

}  // namespace TagDots
