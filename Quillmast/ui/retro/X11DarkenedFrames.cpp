#include "Quillmast/ui/retro/X11DarkenedFrames.h"

#include "Quillmast/ui/retro/PixelBlend.h"

#include <QGuiApplication>
#include <QRgba64>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace X11DarkenedFramesFile {

// What the server may hold for one window: a few full-screen frames.
constexpr qsizetype budgetBytes = qsizetype(64) << 20;

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace X11DarkenedFramesFile

X11DarkenedFrames::~X11DarkenedFrames()
{
    clear();
    if (m_context && qGuiApp)
        xcb_free_gc(static_cast<xcb_connection_t*>(m_connection), m_context);
}

void X11DarkenedFrames::clear()
{
    // The server frees what a closed connection held.
    if (qGuiApp) {
        auto* connection = static_cast<xcb_connection_t*>(m_connection);
        for (const Held& held : m_held)
            xcb_free_pixmap(connection, held.pixmap);
    }
    m_held.clear();
}

bool X11DarkenedFrames::show(const QWidget& window, QPoint origin, const QImage& frame, quint64 version,
                             const QColor& darkness)
{
    if (!isForWindow(window, frame, version))
        return false;
    const quint32 colour = qPremultiply(darkness.rgba64()).toArgb32();
    const auto found = std::find_if(m_held.begin(), m_held.end(),
                                    [colour](const Held& held) { return held.colour == colour; });
    quint32 pixmap = found != m_held.end() ? found->pixmap : 0;
    if (!pixmap && qsizetype(m_held.size() + 1) * frame.sizeInBytes() > X11DarkenedFramesFile::budgetBytes)
        return false;
    if (!pixmap)
        pixmap = upload(frame, darkness);
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    xcb_copy_area(connection, pixmap, m_window, m_context, 0, 0, qint16(origin.x()), qint16(origin.y()),
                  quint16(frame.width()), quint16(frame.height()));
    xcb_flush(connection);
    return true;
}

// Frames of another window, size or version are let go.
bool X11DarkenedFrames::isForWindow(const QWidget& window, const QImage& frame, quint64 version)
{
    if (frame.isNull() || frame.format() != QImage::Format_ARGB32_Premultiplied
        || window.devicePixelRatioF() != 1)
        return false;
    if (m_window != quint32(window.winId()) && !open(window))
        return false;
    // A frame shown once is sent: while a list scrolls each frame is new,
    // and its darkness is laid over the window's own pixels, which the
    // display reads without a copy through the connection.
    if (m_size != frame.size() || m_version != version) {
        clear();
        m_size = frame.size();
        m_version = version;
        return false;
    }
    // The server takes the frame's bytes as they lie only at depth 24 or 32.
    return m_depth == 24 || m_depth == 32;
}

bool X11DarkenedFrames::open(const QWidget& window)
{
    xcb_connection_t* connection = X11DarkenedFramesFile::x11Connection();
    if (!connection)
        return false;
    clear();
    if (m_context)
        xcb_free_gc(static_cast<xcb_connection_t*>(m_connection), m_context);
    m_connection = connection;
    m_window = quint32(window.winId());
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, m_window), nullptr), &free);
    m_depth = geometry ? geometry->depth : 0;
    m_context = xcb_generate_id(connection);
    // A copy from a pixmap is whole: no exposure events come back for it.
    const quint32 noExposures = 0;
    xcb_create_gc(connection, m_context, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return true;
}

// The frame darkened, sent in bands that each fit one request.
quint32 X11DarkenedFrames::upload(const QImage& frame, const QColor& darkness)
{
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    if (m_scratch.size() != frame.size())
        m_scratch = QImage(frame.size(), QImage::Format_ARGB32_Premultiplied);
    PixelBlend::fillInto(m_scratch, QPoint(0, 0), frame, darkness);
    const quint32 pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, m_depth, pixmap, m_window, quint16(frame.width()), quint16(frame.height()));
    const qsizetype rowBytes = m_scratch.bytesPerLine();
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(connection)) * 4 - 64;
    const int band = int(std::max<qsizetype>(1, std::min<qsizetype>(requestBytes / rowBytes, 256)));
    for (int y = 0; y < frame.height(); y += band) {
        const int rows = std::min(band, frame.height() - y);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, m_context, quint16(frame.width()),
                      quint16(rows), 0, qint16(y), 0, m_depth, quint32(rows * rowBytes),
                      m_scratch.constScanLine(y));
    }
    m_held.push_back({qPremultiply(darkness.rgba64()).toArgb32(), pixmap});
    return pixmap;
}
