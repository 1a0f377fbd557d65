#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class MainSplit;
class QFrame;
class QWidget;
class SidebarView;
class ThemeManager;
class UserDefaults;

// The sidebar's place in the window body: a slot in the main split that
// takes room only once a view is placed in it, and then only while the user
// wants it shown (kept across restarts). Retro themes hide it and keep the
// user's choice; hiding remembers its width; leaving it hands the keyboard
// back to the panes.
class SidebarPanel : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        UserDefaults* defaults = nullptr;
        ThemeManager* themes = nullptr;
        MainSplit* split = nullptr;
        // Gives the keyboard back to the active pane.
        std::function<void()> focusPanes;
    };

    SidebarPanel(Services services, QWidget* body);

    QFrame* slot() const { return m_slot; }
    bool isVisible() const { return m_isVisible && m_hasView; }
    SidebarView* sidebar() const { return m_sidebar; }
    void setView(QWidget* view);
    void setSidebar(SidebarView* sidebar);
    void show();
    void hide();
    void toggle();
    void focus();
    void updateVisibility();

private:
    void setVisibleFlag(bool visible);
    void rememberWidth();
    void showAtRememberedWidth();
    void relayout();

    const Services m_services;
    QWidget* m_body;
    QFrame* m_slot;
    bool m_isVisible = true;
    bool m_hasView = false;
    QPointer<QWidget> m_content;
    SidebarView* m_sidebar = nullptr;
};
