#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class ThemeManager;

// One tab of a pane's tab strip: its title, a close button and a loading
// mark. A click selects the tab, the close button asks to close it, and a
// sideways drag of more than 4 pixels moves it to a new place among the
// strip's other tabs. It knows nothing of the pane model: the header makes
// a new one for every tab on each full update and turns the callbacks into
// requests to the pane.
class TabItemView : public QWidget
{
    Q_OBJECT

public:
    TabItemView(const QString& title, int index, bool isActive, bool isLoading, bool canClose,
                ThemeManager& themes, QWidget* parent = nullptr);

    std::function<void(int index)> onSelect;
    std::function<void(int index)> onClose;
    std::function<void(int from, int to)> onReorder;

    int index() const { return m_index; }
    bool canClose() const { return m_canClose; }
    QString title() const;
    bool isLoading() const;
    QToolButton* closeButton() const { return m_closeButton; }
    QLabel* titleLabel() const { return m_titleLabel; }

    bool isActiveTab() const { return m_isActiveTab; }
    void setActiveTab(bool active);
    bool isPaneActive() const { return m_isPaneActive; }
    void setPaneActive(bool active);

    // Recolours the tab from the current theme and its two flags.
    void updateAppearance();
    // The tab's background now.
    QColor backgroundColor() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool isOnCloseButton(const QPoint& point) const;
    int droppedIndex(int droppedCentre) const;
    void setCloseButtonOpacity(double opacity);
    void endDrag();

    ThemeManager& m_themes;
    const int m_index;
    const bool m_canClose;
    bool m_isActiveTab;
    bool m_isPaneActive = false;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_loadingIndicator = nullptr;
    QToolButton* m_closeButton = nullptr;
    QColor m_background;

    // The press that may start a drag, in the parent's coordinates.
    std::optional<int> m_dragStartX;
    bool m_isDraggingTab = false;
    int m_homeX = 0;
};
