#pragma once

#include <QPoint>
#include <QWidget>

class QTimer;

// The transient notice of a plug-in's "quill.ui.notify": a frameless panel
// in the top-right corner of the screen, 20 px from its edges, that takes no
// focus and goes by itself. One at a time: a new one replaces the old at
// once, and the old one's timer never closes the new. The user can drag it;
// a click does not close it. GUI thread only.
class PluginToast : public QWidget
{
public:
    static void show(const QString& title, const QString& message, double durationSeconds);
    static void dismiss();
    // The toast on screen, or null.
    static PluginToast* current();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    PluginToast(const QString& title, const QString& message);
    void placeInCorner();

    QPoint m_dragOffset;
};
