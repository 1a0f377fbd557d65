#pragma once

#include "Quillmast/model/columns/ListCellText.h"
#include "Quillmast/model/keyboard/dispatch/MainViewCommands.h"
#include "Quillmast/model/pane/PaneRecords.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "Quillmast/ui/pane/ListScroller.h"
#include "Quillmast/ui/pane/PaneChrome.h"
#include "Quillmast/ui/pane/PaneViewServices.h"
#include "Quillmast/ui/paneview/PaneModeViews.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ColumnBrowserView;
class FileTableModel;
class FileTableView;
class FolderSizeColumn;
class GoToPathDialog;
class GoToPathSheet;
class IconCollectionView;
class ListRowClicks;
class PaneContextMenuTrigger;
class PaneDrop;
class PaneHeaderView;
class PaneList;
class PaneStatusOverlay;
class QuickFilterBar;
class RetroColumnView;
class PaneListColumns;
class PaneManager;
class PaneViewUpdater;
class QStackedWidget;
class Theme;

// One side of the main window: shows its pane model's rows and follows the
// model's every change in coalesced passes (a full reload, or a refresh of
// the rows whose cursor or selection changed). It shows whether it is the
// active pane (a border, or a retro frame; the inactive pane's rows dimmed)
// and applies the current theme. It holds no file-system logic: every
// change of folder, cursor or selection is made on the model.
//
// The file views of the view modes share one stacked area: the list (a
// PaneList, with its mouse in ListRowClicks and its scrolling in
// ListScroller), and the icon grid, the retro columns and the column browser
// of PaneModeViews, each made when its mode is first shown; a pane that is
// not on the local disk shows the list for the column browser. Around it
// stands the pane's PaneChrome: the header with tabs and breadcrumbs above,
// the quick filter bar below while filtering, and the status overlay over
// the list when the folder cannot be shown. This class ties them together.
class PaneViewController : public QWidget
{
    Q_OBJECT

public:
    // Announced when the application's list font, family or row height changed.
    static inline const QString listAppearanceChanged = QStringLiteral("ListAppearanceChanged");

    using RowRange = ListScroller::RowRange;

    explicit PaneViewController(PaneManager& pane,
                                const PaneViewServices& services = PaneViewServices::shared(),
                                QWidget* parent = nullptr);
    ~PaneViewController() override;

    PaneManager& paneManager() const { return m_pane; }
    FileTableView* tableView() const { return m_table; }
    FileTableModel* tableModel() const;
    PaneListColumns& listColumns() const;
    PaneHeaderView* headerView() const { return m_chrome->header(); }
    QuickFilterBar* filterBar() const { return m_chrome->filterBar(); }
    PaneStatusOverlay* statusOverlay() const { return m_chrome->statusOverlay(); }
    // The cursor item's name and details under the file view, shown when
    // the theme asks for it.
    QWidget* cursorInfoBar() const;
    QString cursorInfoText() const;
    // The Go to Path dialog while it is open.
    GoToPathDialog* goToPathDialog() const;

    // --- chrome ---
    // Shows the quick filter bar and gives its field the focus.
    void showQuickFilter();
    // Clears the filter, hides the bar and gives the list the focus again.
    void hideQuickFilter();
    // Asks for a path to go to, as a sheet of the pane's window; nothing
    // without a window.
    void showGoToPathDialog();
    // Where Go to Path hands what was typed first; the handler answers
    // whether it took the text (a server address), else the pane goes there.
    void setServerAddressHandler(std::function<bool(const QString&)> handler);
    // Shows, fills or hides the overlay by the pane's listing state.
    void updateStatusOverlay() { m_chrome->updateStatusOverlay(); }

    // --- view mode ---
    ViewMode viewMode() const { return m_viewMode; }
    // Shows the mode's file view; nothing when it is shown already.
    void setViewMode(ViewMode mode);
    // The file view on screen.
    QWidget* shownFileView() const;
    // The views of the other modes; null until their mode was first shown.
    IconCollectionView* iconView() const { return m_modeViews->iconView(); }
    RetroColumnView* retroView() const { return m_modeViews->retroView(); }
    ColumnBrowserView* columnBrowser() const { return m_modeViews->columnBrowser(); }

    // --- active pane, theme and focus ---
    bool isActive() const { return m_isActive; }
    // Every assignment re-applies the active-pane look.
    void setActive(bool active);
    bool focusElsewhere() const { return m_focusElsewhere; }
    // Only a change re-applies the active-pane look.
    void setFocusElsewhere(bool elsewhere);
    void applyTheme(const Theme& theme);
    // Gives the keyboard focus to the file view of the shown mode.
    void restoreFocusToFileView();

    // --- updates ---
    // Rebuilds everything the list shows from the model.
    void reloadTableView();
    // Redraws the rows whose cursor or selection changed since the last
    // drawing; a full reload when the rows no longer match the model.
    void refreshCursorAndSelection();
    // Removes the columns, builds them anew and redraws.
    void rebuildColumns();

    // --- scrolling ---
    // Scrolls just enough to show the cursor row.
    void scrollToCursor() { m_scroller->showCursor(); }
    // The rows in the visible area; {0, 0} when none.
    RowRange visibleRowRange() const { return m_scroller->visibleRows(); }
    void scrollCursorToCenter() { m_scroller->cursorToCenter(); }
    void scrollCursorToTop() { m_scroller->cursorToTop(); }
    void scrollCursorToBottom() { m_scroller->cursorToBottom(); }
    // Lines down; negative counts go up.
    void scrollByLines(int count) { m_scroller->byLines(count); }

    // --- folder sizes ---
    // Measures the selected folders, or every listed folder, anew.
    void calculateFolderSizes();

    // --- mouse ---
    // A left click on row (-1 for none): Shift adds the range from the
    // cursor, Ctrl toggles the row, a plain click selects just that row
    // (nothing on the parent entry); the cursor follows. Group headers take
    // no clicks. time is the event's, in ms.
    void tableViewClicked(int row, Qt::KeyboardModifiers modifiers, quint64 time);
    // Opens the row, when its first click was on the same row and recent.
    void tableViewDoubleClicked(int row, quint64 time);
    // Folders are entered; files go to whoever opens them.
    void openItem(const FileItem& item);
    // Where a right click in the file views (globalPos) or a context-menu
    // key goes; none when empty.
    void setContextMenuHandler(std::function<void(const QPoint& globalPos, bool fromKeyboard)> handler);

    // --- drops ---
    // What carries out the files dropped on the list; without it the list
    // takes no drops.
    void setPaneDrop(PaneDrop* drop);

Q_SIGNALS:
    // A file to open as the opening asks, in this pane.
    void openRequested(ItemOpening opening, const FileItem& item);
    // A message for the main window's status bar, shown for that long.
    void temporaryMessageRequested(const QString& message, std::chrono::milliseconds duration);
    // The pane shows the view of its new view mode.
    void viewModeShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildChrome();
    void leaveQuickFilter(bool reload);
    void buildTable();
    void observe();
    void layoutViews();
    void updateActiveAppearance();
    void updateCursorInfoLine();
    void listAppearanceDidChange();
    void announceClick();
    QString cellText(const FileItem& item, FileColumn column, bool isCursor);
    bool isOnLocalProvider() const;
    void mirrorSelectionForAccessibility();
    // Rows an accessibility client selected.
    void applyAccessibilitySelection(const QList<int>& rows);

    PaneManager& m_pane;
    const PaneViewServices m_services;
    std::unique_ptr<FolderSizeColumn> m_sizes;
    ListCellText m_cellText;

    QStackedWidget* m_fileViews = nullptr;
    PaneList* m_list = nullptr;
    FileTableView* m_table = nullptr;
    std::unique_ptr<ListScroller> m_scroller;
    ListRowClicks* m_clicks = nullptr;
    PaneViewUpdater* m_updater = nullptr;
    PaneChrome* m_chrome = nullptr;
    GoToPathSheet* m_goToPath = nullptr;
    PaneContextMenuTrigger* m_contextMenu = nullptr;
    PaneModeViews* m_modeViews = nullptr;

    ViewMode m_viewMode = ViewMode::list;
    bool m_isActive = false;
    bool m_focusElsewhere = false;
};
