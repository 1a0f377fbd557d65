#include "Quillmast/ui/window/ScreenPlacement.h"

#include <QMargins>
#include <QSize>

#include <algorithm>

namespace ScreenPlacement {

QRect centred(const QSize& size, const QRect& area)
{
    QRect client(QPoint(), size);
    client.moveCenter(area.center());
    return client;
}

QRect keptInside(const QRect& client, const QMargins& frame, const QRect& area)
{
    const QRect outer = client.marginsAdded(frame);
    // max after min: a frame larger than the area keeps its top-left edge in view.
    const int left = std::max(std::min(outer.left(), area.right() - outer.width() + 1), area.left());
    const int top = std::max(std::min(outer.top(), area.bottom() - outer.height() + 1), area.top());
    return client.translated(left - outer.left(), top - outer.top());
}

}  // namespace ScreenPlacement
