#pragma once

#include <QImage>
#include <QScreen>
#include <QWidget>

namespace test {

// What the window shows now, as the display got it.
inline QImage shownFrame(const QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What a drawing pass of every widget of the window gives.
inline QImage repaintedFrame(QWidget& window)
{
    QImage image(window.size(), QImage::Format_RGB32);
    window.render(&image);
    return image;
}

}  // namespace test
