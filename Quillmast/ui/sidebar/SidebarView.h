#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class KeyboardShortcutSettings;
class SidebarActions;
class SidebarContextMenu;
class SidebarModel;
class SidebarOutlineView;
class Theme;

// The panel at the left of the main window: an opaque backdrop and the
// outline of the sidebar's sections. A chosen row goes to the model's
// dispatch; the main window gives the sidebar the keyboard with
// focusOutline() and takes it back through onExitKeyboardFocus.
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    SidebarView(SidebarModel& model, KeyboardShortcutSettings& shortcuts, QWidget* parent = nullptr);

    SidebarModel& model() const { return m_model; }
    SidebarOutlineView& outline() const { return *m_outline; }

    // Called when the keyboard leaves the sidebar (Escape, Tab).
    std::function<void()> onExitKeyboardFocus;

    // Takes the keyboard and selects the first row when none is; opens nothing.
    void focusOutline();
    // A border of width in colour while the sidebar holds the keyboard; none without a colour.
    void setKeyboardFocusHighlight(const std::optional<QColor>& color, double width);
    // A theme with an appearance of its own gives a solid background 5 %
    // darker than its own; any other the window's colour.
    void applyTheme(const Theme& theme);
    std::optional<QColor> keyboardFocusColor() const { return m_focusColor; }

    // Gives the outline its context menu: a right click builds the menu of
    // the heading or row under the pointer afresh; none on empty space.
    void setActions(SidebarActions* actions);
    // The menu for the point of the outline's viewport, not shown; null when it has no items.
    SidebarContextMenu* contextMenuAt(const QPoint& point);

    // The theme's background blended 5 % towards black.
    static QColor sidebarBackground(const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateFrame();
    void showContextMenu(const QPoint& point);

    SidebarModel& m_model;
    SidebarOutlineView* m_outline;
    QPointer<SidebarActions> m_actions;
    std::optional<QColor> m_focusColor;
    double m_focusWidth = 0;
    QColor m_background;
};
