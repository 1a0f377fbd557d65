#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the tour's bubble and spotlight go over the main window, in the
// overlay's coordinates (y grows downward).
class TourBubbleLayout
{
public:
    static constexpr qreal bubbleWidth = 320;
    static constexpr qreal pad = 18;
    // The body's text width inside the bubble.
    static constexpr qreal bodyWidth = 284;

    // The body's measured height rounded up plus 110, plus 34 with the guide button.
    static QSizeF bubbleSize(qreal bodyHeight, bool showGuide);
    // The anchor's rectangle grown by 6 on each side; none when it is at
    // most 1 wide or high.
    static std::optional<QRectF> spotlight(const QRectF& anchor);
    // Beside the spotlight (right, else left), else below, else above it;
    // centred without one.
    static QRectF bubbleFrame(const QSizeF& overlay, const std::optional<QRectF>& spotlight,
                              const QSizeF& bubble);
};
