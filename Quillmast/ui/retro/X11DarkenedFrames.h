#pragma once

#include <QColor>
#include <QImage>
#include <QtGlobal>

#include <vector>

class QPoint;
class QWidget;

// The CRT screen's kept frame at each darkness the flicker has shown since
// the frame last changed, held by the X server as pixmaps of the window's
// depth. The flicker draws a handful of darknesses again and again, so once
// each is held a flicker frame is one copy inside the server: no pixel is
// read or written here and none crosses the connection, as a layer whose
// colour changes is composed by the display, not by the application.
class X11DarkenedFrames
{
public:
    X11DarkenedFrames() = default;
    ~X11DarkenedFrames();
    X11DarkenedFrames(const X11DarkenedFrames&) = delete;
    X11DarkenedFrames& operator=(const X11DarkenedFrames&) = delete;

    // Shows frame (version counts its changes), a premultiplied 32-bit
    // image, with fillRect(darkness) laid over it, at origin in window, a
    // native X11 window of scale 1; false when the display is not X11 or
    // the server would have to hold more than its share, and nothing is
    // shown. The first frame of each version is left to the window's own
    // pixels: only a frame that stays is worth sending.
    bool show(const QWidget& window, QPoint origin, const QImage& frame, quint64 version,
              const QColor& darkness);
    // Frees every pixmap.
    void clear();

private:
    struct Held
    {
        quint32 colour;
        quint32 pixmap;
    };

    bool isForWindow(const QWidget& window, const QImage& frame, quint64 version);
    bool open(const QWidget& window);
    quint32 upload(const QImage& frame, const QColor& darkness);

    void* m_connection = nullptr;
    quint32 m_window = 0;
    quint32 m_context = 0;
    quint8 m_depth = 0;
    QSize m_size;
    quint64 m_version = 0;
    std::vector<Held> m_held;
    QImage m_scratch;
};
