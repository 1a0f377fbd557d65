/*
 * Judges compositing by Qt's platform name: Wayland counts as composited outright, X11 is asked
 * who owns a selection, and other platforms count as not composited.
 */
#include "Quillmast/ui/glass/GlassAvailability.h"

#include <QGuiApplication>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace GlassAvailability {

bool isSystemGlassAvailable()
{
    return false;
}

namespace {

// The screen DISPLAY names (":0.1" is screen 1), on which Qt opens windows.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The search starts after the colon, so dots in a host name do not count: ":0.1" gives 1,
    // while "host.lan:0" has no later dot and gives 0.
    const qsizetype dot = display.indexOf('.', colon + 1);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

bool x11Composites()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    // The 1 asks only for an existing atom: if no client has ever interned the name, the reply
    // holds XCB_ATOM_NONE and no compositor can own the selection. Replies are allocated with
    // malloc, hence free as the deleter.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool desktopComposites()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11Composites();
    return false;
}

}  // namespace GlassAvailability
