#pragma once

#include <QObject>

class CursorInfoBar;
class PaneBorderView;
class PaneHeaderBinding;
class PaneHeaderView;
class PaneManager;
class PaneStatusOverlay;
class QuickFilterBar;
class QWidget;
class Theme;
class ThemeManager;
class UserDefaults;
class UserPrompter;

// The widgets around a pane's file views: the header with tabs and
// breadcrumbs above, the cursor info line and the quick filter bar below,
// the status overlay over the files while the folder cannot be shown, and
// the active pane's border or the retro frame over everything. It places
// and themes them; the header and the overlay's buttons act on the pane.
class PaneChrome : public QObject
{
    Q_OBJECT

public:
    // The widgets become children of paneWidget, over what it holds already;
    // the overlay's failures are told through prompter, which must outlive it.
    PaneChrome(PaneManager& pane, ThemeManager& themes, const UserDefaults& defaults, UserPrompter& prompter,
               QWidget& paneWidget);

    PaneHeaderView* header() const { return m_header; }
    PaneHeaderBinding& headerBinding() const { return *m_headerBinding; }
    QuickFilterBar* filterBar() const { return m_filterBar; }
    CursorInfoBar* cursorInfoBar() const { return m_cursorInfoBar; }
    PaneStatusOverlay* statusOverlay() const { return m_statusOverlay; }
    PaneBorderView& border() const { return *m_border; }

    // Places everything within the pane widget, inside the theme's frame;
    // files gets the room between the header and the bars below.
    void layout(QWidget& files);
    // Themes the header and the bars below the files.
    void applyTheme(const Theme& theme);
    // Shows, fills or hides the overlay by the pane's listing state.
    void updateStatusOverlay();

private:
    PaneManager& m_pane;
    const ThemeManager& m_themes;
    UserPrompter& m_prompter;
    QWidget& m_paneWidget;
    PaneHeaderView* m_header;
    PaneHeaderBinding* m_headerBinding;
    QuickFilterBar* m_filterBar;
    CursorInfoBar* m_cursorInfoBar;
    PaneStatusOverlay* m_statusOverlay;
    PaneBorderView* m_border;
};
