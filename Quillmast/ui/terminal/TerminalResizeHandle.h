#pragma once

#include <QWidget>

#include <functional>

// The 6-pixel strip above the terminal panel: dragging it changes the
// panel's height. onDrag gets the distance moved up (taller is positive).
class TerminalResizeHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 6;

    explicit TerminalResizeHandle(QWidget* parent = nullptr);

    std::function<void(int)> onDrag;
    bool isDragging() const { return m_isDragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_isDragging = false;
    int m_lastDragY = 0;
};
