#include "Quillmast/ui/pane/TagDots.h"

#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/tags/FinderTagColors.h"

#include <QPainter>
#include <QRectF>

namespace TagDots {

namespace {

constexpr double kDiameter = 8;
// Neighbouring dots overlap a little, as on a label.
constexpr double kStep = 6;

const QStringList& englishLabels()
{
    static const QStringList labels = {QString(),
                                       QStringLiteral("Gray"),
                                       QStringLiteral("Green"),
                                       QStringLiteral("Purple"),
                                       QStringLiteral("Blue"),
                                       QStringLiteral("Yellow"),
                                       QStringLiteral("Red"),
                                       QStringLiteral("Orange")};
    return labels;
}

int colorIndex(const QString& tag)
{
    const std::optional<int> seen = FinderTagColors::colorIndex(tag);
    if (seen && *seen >= 1)
        return *seen;
    const qsizetype label = englishLabels().indexOf(tag);
    if (label > 0)
        return int(label);
    return tag == QStringLiteral("Grey") ? 1 : 0;
}

}  // namespace

std::optional<QColor> dotColor(int index)
{
    switch (index) {
    case 1: return systemColor(SystemColor::systemGray);
    case 2: return systemColor(SystemColor::systemGreen);
    case 3: return systemColor(SystemColor::systemPurple);
    case 4: return systemColor(SystemColor::systemBlue);
    case 5: return systemColor(SystemColor::systemYellow);
    case 6: return systemColor(SystemColor::systemRed);
    case 7: return systemColor(SystemColor::systemOrange);
    default: return std::nullopt;
    }
}

QList<QColor> colors(const QStringList& tags)
{
    QList<QColor> result;
    for (const QString& tag : tags) {
        if (const std::optional<QColor> color = dotColor(colorIndex(tag)))
            result.append(*color);
    }
    if (result.size() > 3)
        result = result.mid(result.size() - 3);
    if (result.isEmpty())
        result.append(Qt::transparent);
    return result;
}

double width(qsizetype count)
{
    return count > 0 ? kDiameter + kStep * double(count - 1) : 0;
}

void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors, const QColor& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 1));
    const double top = rect.center().y() - kDiameter / 2;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        painter.setBrush(colors.at(i));
        painter.drawEllipse(QRectF(rect.left() + kStep * double(i), top, kDiameter, kDiameter));
    }
    painter.restore();
}

}  // namespace TagDots
