#pragma once

#include <QPointF>
#include <QSet>

#include <chrono>

class PaneRowState;

// Painting the selection with the right mouse button (the setting
// "rightClickSelects"). The press toggles the row under the pointer: it
// chooses one mode for the whole gesture, deselect when that row was
// selected, select otherwise. A drag of more than dragDistance paints every
// row it passes over in that mode, so rows stay painted when the pointer
// comes back. Holding still for holdDelay gives the starting selection back
// and leaves the press to the context menu. Parent entries and group
// headers are never painted. GUI thread only.
class RightButtonSelection
{
public:
    static inline const QString settingKey = QStringLiteral("rightClickSelects");
    static constexpr std::chrono::milliseconds holdDelay{500};
    static constexpr double dragDistance = 4;

    explicit RightButtonSelection(PaneRowState& pane);

    // The press at point on row (-1 for none) starts a gesture.
    void press(int row, QPointF point);
    // The pointer moved to row at point with the button down.
    void move(int row, QPointF point);
    // The button came up: the gesture is over and took the press.
    void release();
    // holdDelay passed since the press. Without a drag the starting
    // selection comes back and the answer is true: the press goes on to
    // open the context menu.
    bool holdExpired();

    bool isActive() const { return m_active; }
    bool isDragging() const { return m_dragging; }

private:
    bool isPaintable(int row) const;
    void apply(int row);
    void store();

    PaneRowState& m_pane;
    bool m_active = false;
    bool m_dragging = false;
    bool m_deselecting = false;
    int m_rowCount = 0;
    int m_lastRow = -1;
    QPointF m_pressPoint;
    QSet<int> m_start;
    QSet<int> m_working;
};
