#pragma once

#include <functional>

// Whether the desktop offers a system glass material, and whether it
// composites windows, so that a translucent window shows what lies behind.
namespace GlassAvailability {

// The desktop has no glass material of its own: always false.
bool isSystemGlassAvailable();

// Wayland always composites; on X11 a compositing manager owns the
// _NET_WM_CM_S<screen> selection. Asked anew at every call.
bool desktopComposites();

// Where the translucent material asks; the desktop's answer when empty.
using CompositingCheck = std::function<bool()>;

}  // namespace GlassAvailability
