/*
 * Turns an item's tags into small coloured dots and draws them. colors() maps each tag to a
 * palette colour through FinderTags and dotColor(), and paint() draws that list from left to
 * right. width() and height() take the number of dots and use the same constants as paint(), so
 * the room measured matches what is drawn. A fully transparent colour in the list means "tagged,
 * but without a colour" and carries that from colors() to paint().
 */
#include "Quillmast/ui/pane/TagDots.h"

#include "Quillmast/model/tags/FinderTags.h"
#include "Quillmast/ui/theme/SystemColors.h"

#include <QPainter>
#include <QRectF>

namespace TagDots {

namespace {

constexpr double kDiameter = 9;
// Each dot overlaps the one before by 4 points, as on a label.
constexpr double kStep = 5;
// Room for the ring of the outermost dots.
constexpr double kMargin = 1;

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
    if (tags.isEmpty())
        return result;
    for (const QString& tag : tags) {
        if (const std::optional<int> index = FinderTags::colorIndex(tag)) {
            if (const std::optional<QColor> color = dotColor(*index))
                result.append(*color);
        }
    }
    // The later tags win: with five coloured tags mid(2) keeps entries 2, 3 and 4.
    if (result.size() > 3)
        result = result.mid(result.size() - 3);
    if (result.isEmpty())
        result.append(Qt::transparent);
    return result;
}

double width(qsizetype count)
{
    // Three dots take 5 × 2 + 9 + 2 = 21. Without the check a count of 0 would give -5 + 9 + 2 = 6
    // instead of nothing.
    return count > 0 ? kStep * double(count - 1) + kDiameter + 2 * kMargin : 0;
}

double height(qsizetype count)
{
    return count > 0 ? kDiameter + 2 * kMargin : kDiameter;
}

void paint(QPainter& painter, const QRectF& rect, const QList<QColor>& colors, const QColor& ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = rect.top() + (rect.height() - kDiameter) / 2;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const QRectF square(rect.left() + kStep * double(i) + kMargin, top, kDiameter, kDiameter);
        const QColor& color = colors.at(i);
        if (color.alpha() == 0) {
            painter.setPen(QPen(systemColor(SystemColor::secondaryLabel), 1));
            painter.setBrush(Qt::NoBrush);
            // A pen straddles the outline it follows, so the half-unit inset keeps the hollow ring
            // as large as a filled dot.
            painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
            continue;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(square);
        // The ring is stroked after the fill and reaches half a unit beyond the dot, which cuts a
        // visible gap into the dot beneath. The first dot covers nothing and needs none.
        if (i > 0) {
            painter.setPen(QPen(ring, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(square);
        }
    }
    painter.restore();
}

QPixmap dotImage(const std::optional<QColor>& color, int diameter)
{
    QPixmap pixmap(diameter, diameter);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a diameter of 16 the oval is 13 wide; the hollow ring's pen adds half a pixel on each
    // side, which still leaves a clear edge.
    const QRectF oval = QRectF(0, 0, diameter, diameter).adjusted(1.5, 1.5, -1.5, -1.5);
    if (color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*color);
    } else {
        painter.setPen(QPen(systemColor(SystemColor::secondaryLabel), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(oval);
    return pixmap;
}

}  // namespace TagDots
