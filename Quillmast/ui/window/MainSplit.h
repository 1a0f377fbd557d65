#pragma once

#include <QObject>

#include <functional>

class QSplitter;
class QWidget;
class UserDefaults;

// The window body's row of sidebar, panes and preview. It places the
// sidebar's divider at the remembered width once the row has a width, and
// keeps the widths the user drags the sidebar and the preview to. Window
// resizes widen the panes; they never count as a drag.
class MainSplit : public QObject
{
    Q_OBJECT

public:
    struct Shown
    {
        std::function<bool()> sidebar;
        std::function<bool()> preview;
    };

    MainSplit(UserDefaults& defaults, Shown shown, QWidget* parent);

    QSplitter* view() const { return m_split; }
    void addPanels(QWidget* sidebar, QWidget* panes, QWidget* preview);

    // A new sidebar view is placed at the remembered width again.
    void replaceSidebar();
    void moveSidebarDivider(int width);
    void placePreview(int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSidebarDivider();
    void setSidebarAndPreview(int sidebar, int preview);
    void onMoved(int index);

    UserDefaults& m_defaults;
    const Shown m_shown;
    QSplitter* m_split;
    bool m_hasPlacedSidebar = false;
    int m_lastWidth = 0;
};
