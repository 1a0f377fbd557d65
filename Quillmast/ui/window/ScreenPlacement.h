#pragma once

#include <QRect>

class QMargins;
class QSize;

// Where a window's client area goes on a screen, given the frame the window
// manager draws around it.
namespace ScreenPlacement {

// A client area of size centred in area.
QRect centred(const QSize& size, const QRect& area);

// The client area moved the least so that it and its frame lie inside area;
// against area's top-left corner when the frame is larger.
QRect keptInside(const QRect& client, const QMargins& frame, const QRect& area);

}  // namespace ScreenPlacement
