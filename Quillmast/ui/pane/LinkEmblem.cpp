/*
 * Marks pictures and icons of links with a badge in the lower right corner. The badge comes from
 * the icon theme, or is drawn here when the theme has none. Icons are marked by running the
 * picture version over a fixed set of sizes, and the results are cached.
 */
#include "Quillmast/ui/pane/LinkEmblem.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Used both for the drawn fallback badge and for the sizes a marked icon is built from.
constexpr int kSides[] = {16, 22, 24, 32, 48, 64};

// A white badge with a bent arrow, for icon themes without link emblems.
QPixmap drawnEmblem(int side)
{
    QPixmap badge(side, side);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a grid of 16 units, so at side 32 one unit is 2 pixels and the
    // shape keeps its proportions.
    const double unit = side / 16.0;
    const QRectF frame(0.5 * unit, 0.5 * unit, 15 * unit, 15 * unit);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), unit));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(frame, 3 * unit, 3 * unit);
    QPainterPath arrow(QPointF(4 * unit, 12 * unit));
    arrow.cubicTo(QPointF(4 * unit, 7 * unit), QPointF(6 * unit, 6 * unit), QPointF(10 * unit, 6 * unit));
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.8 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
    QPolygonF head;
    head << QPointF(9 * unit, 3 * unit) << QPointF(13 * unit, 6 * unit) << QPointF(9 * unit, 9 * unit);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawPolygon(head);
    return badge;
}

const QIcon& emblemIcon()
{
    // Built once, on first use, and shared by later calls.
    static const QIcon icon = [] {
        QIcon fallback;
        for (const int side : kSides)
            fallback.addPixmap(drawnEmblem(side));
        return QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"), fallback);
    }();
    return icon;
}

}  // namespace

QPixmap LinkEmblem::emblem(int side)
{
    return emblemIcon().pixmap(side, side);
}

QPixmap LinkEmblem::over(const QPixmap& picture)
{
    if (picture.isNull())
        return picture;
    // The copy shares its pixels until it is painted on, so the caller's picture stays unchanged.
    QPixmap marked = picture;
    const QSizeF size = picture.deviceIndependentSize();
    // Half the icon, but never so small that the arrow is lost.
    const double side = std::max(8.0, std::min(size.width(), size.height()) / 2);
    QPainter painter(&marked);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF corner(size.width() - side, size.height() - side, side, side);
    // The badge is asked for in device pixels: a side of 8 at a ratio of 2 asks for 16. Whatever
    // size comes back is scaled into the corner.
    const QPixmap badge = emblem(int(std::ceil(side * picture.devicePixelRatio())));
    painter.drawPixmap(corner, badge, QRectF(badge.rect()));
    return marked;
}

QIcon LinkEmblem::over(const QIcon& icon)
{
    if (icon.isNull())
        return icon;
    static QHash<qint64, QIcon> cache;
    // Copies of one icon share their cache key, so they find the same marked icon.
    const auto found = cache.constFind(icon.cacheKey());
    if (found != cache.cend())
        return *found;
    QIcon marked;
    for (const int side : kSides)
        marked.addPixmap(over(icon.pixmap(side, side)));
    cache.insert(icon.cacheKey(), marked);
    return marked;
}
