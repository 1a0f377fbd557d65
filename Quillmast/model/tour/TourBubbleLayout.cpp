/*
 * Computes the tour's geometry from sizes alone, without touching a widget. The spotlight is
 * derived from the anchor first, and the bubble's frame is then fitted around it.
 */
#include "Quillmast/model/tour/TourBubbleLayout.h"

#include <algorithm>
#include <cmath>

QSizeF TourBubbleLayout::bubbleSize(qreal bodyHeight, bool showGuide)
{
    // A body 60.2 high with the guide button gives 61 + 110 + 34 = 205.
    return {bubbleWidth, std::ceil(std::ceil(bodyHeight) + 4 + 46 + 16 + (showGuide ? 34 : 0) + 26 + 18)};
}

std::optional<QRectF> TourBubbleLayout::spotlight(const QRectF& anchor)
{
    if (anchor.width() <= 1 || anchor.height() <= 1)
        return std::nullopt;
    return anchor.adjusted(-6, -6, 6, 6);
}

QRectF TourBubbleLayout::bubbleFrame(const QSizeF& overlay, const std::optional<QRectF>& spotlight,
                                     const QSizeF& bubble)
{
    const qreal width = bubble.width();
    const qreal height = bubble.height();
    if (!spotlight)
        return {overlay.width() / 2 - width / 2, overlay.height() / 2 - height / 2, width, height};
    const QRectF& lit = *spotlight;
    qreal x = 0;
    // Centred on the spotlight but kept pad from the edges; in an overlay too short for both
    // margins, the top one wins.
    qreal y = std::min(std::max(lit.center().y() - height / 2, pad),
                       std::max(pad, overlay.height() - height - pad));
    // In a 1000 wide overlay, a spotlight ending at 600 needs 600 + 18 + 320 = 938, within 982, so
    // x is 618.
    if (lit.right() + pad + width <= overlay.width() - pad) {
        x = lit.right() + pad;
    } else if (lit.left() - pad - width >= pad) {
        x = lit.left() - pad - width;
    } else {
        x = std::min(std::max(pad, lit.center().x() - width / 2), overlay.width() - width - pad);
        if (lit.bottom() + pad + height <= overlay.height() - pad)
            y = lit.bottom() + pad;
        else
            y = std::max(lit.top() - pad - height, pad);
    }
    return {x, y, width, height};
}
