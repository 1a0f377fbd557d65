#pragma once

#include "Quillmast/model/async/Pause.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/pane/PaneViewServices.h"
#include "Quillmast/ui/window/MainSplit.h"
#include "Quillmast/ui/window/SidebarPanel.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

class AppTour;
class CursorFolderInfo;
class FreeSpaceCache;
class PaneViewController;
class PreviewPanel;
class QFrame;
class QSplitter;
class RetroEffectsContainerView;
class SidebarView;
class StatusBarView;
class TerminalPanelController;
class TerminalPaneSync;
class TerminalTabSessions;
class TerminalResizeHandle;
class Theme;
class TourOverlay;

// The body of a main window: the two panes side by side (or one above the
// other) between the sidebar and the preview, the terminal below them, the
// status bar and the function-key bar. It marks the active pane, keeps the
// keyboard in it, and shows the active pane in the status bar.
//
// Both pane models and both pane views are made here, in the constructor,
// so the accessors answer from the start. The sidebar, preview, terminal
// and function-key bar are slots for views that arrive with their
// subsystems; an empty panel slot stays hidden, so the panes get its room.
class DualPaneViewController : public QWidget
{
    Q_OBJECT

public:
    explicit DualPaneViewController(const PaneServices& paneServices = PaneServices::shared(),
                                    const PaneViewServices& viewServices = PaneViewServices::shared(),
                                    QWidget* parent = nullptr);
    ~DualPaneViewController() override;

    DualPaneController& controller() const { return *m_controller; }

    // --- the panes every command acts on ---
    PaneManager& leftPaneManager() const { return m_controller->leftPaneManager(); }
    PaneManager& rightPaneManager() const { return m_controller->rightPaneManager(); }
    PaneManager& activePaneManager() const { return m_controller->activePaneManager(); }
    PaneManager& inactivePaneManager() const { return m_controller->inactivePaneManager(); }
    PaneViewController& leftPaneController() const { return *m_leftPane; }
    PaneViewController& rightPaneController() const { return *m_rightPane; }
    PaneViewController& activePaneController() const;
    PaneViewController& inactivePaneController() const;
    bool activePaneIsLocal() const { return m_controller->activePaneIsLocal(); }

    // --- active pane ---
    PaneSide activePaneSide() const { return m_controller->activePaneSide(); }
    void activatePane(PaneSide side) { m_controller->activatePane(side); }
    void toggleActivePane() { m_controller->toggleActivePane(); }

    // --- view mode of the active pane ---
    ViewMode viewMode() const { return activePaneManager().viewMode(); }
    void setViewMode(ViewMode mode);
    // Asks the window's view-mode control to show the active pane's mode.
    void syncViewModeControl();

    // --- arrangement ---
    SplitOrientation splitOrientation() const { return m_controller->splitOrientation(); }
    void toggleSplitOrientation() { m_controller->toggleSplitOrientation(); }
    QSplitter* mainSplitView() const { return m_mainSplit->view(); }
    QSplitter* panesSplitView() const { return m_panesSplit; }

    // --- panels ---
    // The sidebar takes room only once its view is placed, and then only
    // while the user wants it shown.
    bool isSidebarVisible() const { return m_sidebarPanel->isVisible(); }
    // Puts a view in the sidebar's place, replacing the one there.
    void setSidebarView(QWidget* view) { m_sidebarPanel->setView(view); }
    // The window's sidebar: Escape or Tab in it gives the keyboard back to
    // the active pane; retro themes hide it.
    void setSidebar(SidebarView* sidebar) { m_sidebarPanel->setSidebar(sidebar); }
    SidebarView* sidebar() const { return m_sidebarPanel->sidebar(); }
    // Shows the sidebar at its remembered width (at least 150); nothing
    // under a retro theme. Both remember the choice across a restart.
    void showSidebar() { m_sidebarPanel->show(); }
    void hideSidebar() { m_sidebarPanel->hide(); }
    void toggleSidebar() { m_sidebarPanel->toggle(); }
    // Shows the sidebar when hidden and gives it the keyboard.
    void focusSidebar() { m_sidebarPanel->focus(); }
    // Under a retro theme the sidebar hides and the user's choice is kept
    // for later; otherwise the stored choice shows or hides it.
    void updateSidebarVisibility() { m_sidebarPanel->updateVisibility(); }
    bool isTerminalVisible() const { return m_isTerminalVisible; }
    // The terminal below the panes, made on first use.
    TerminalPanelController& terminalPanel();
    void showTerminal(bool focus);
    void hideTerminal();
    // Hidden: shows it with the keyboard; shown: hides it.
    void toggleTerminal();
    void focusTerminal();
    // The panel's height (without the handle).
    int terminalHeight() const;
    // d points upwards: taller; kept between 100 and the view's height less 200.
    void dragTerminalHandle(int distance);
    void increaseTerminalFontSize();
    void decreaseTerminalFontSize();
    void resetTerminalFontSize();
    // The preview beside the panes, following the active pane's cursor;
    // made on first use. Retro themes have no preview.
    PreviewPanel& previewPanel();
    bool isPreviewVisible() const { return m_isPreviewVisible; }
    // Shows the preview, or hides it when it is shown.
    void showPreview();
    void hidePreview();
    void togglePreview();
    // A retro theme hides the preview; leaving it brings the preview back.
    void updatePreviewVisibility();
    // Previews the active pane's cursor item once the cursor has rested.
    void schedulePreviewUpdate();
    void updatePreviewForCurrentSelection();
    // Asks both pane views to reload their rows.
    void reloadBothPanes();
    QWidget* sidebarSlot() const;
    QWidget* previewSlot() const;
    QWidget* terminalSlot() const;
    QWidget* functionKeyBarSlot() const;

    // --- first-launch tour ---
    AppTour& appTour() const { return *m_tour; }
    // Starts the tour now (Help > Take a Tour); nothing while it runs.
    void startAppTour();
    // The tour while it runs; null otherwise.
    TourOverlay* tourOverlay() const;

    // The CRT screen over the whole view: made on the first retro theme,
    // hidden under any other; null before.
    RetroEffectsContainerView* retroEffectsContainer() const { return m_retroEffects; }

    StatusBarView& statusBar() const { return *m_statusBar; }
    // Reads the active pane into the status bar.
    void updateStatusBar();

Q_SIGNALS:
    // The window's view-mode control should select this mode.
    void viewModeControlSyncRequested(ViewMode mode);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanels();
    void buildLayout();
    void connectController();
    void onActivePaneSideAssigned(PaneSide side);
    void applySplitOrientation(SplitOrientation orientation);
    void centrePanes();
    void refreshKeyboardFocusArea();
    void updateKeyboardFocusHighlight();
    QColor keyboardFocusHighlightColor() const;
    void themeDidChange();
    void applyTheme(const Theme& theme);
    void updateViewModeForTheme(const Theme& theme);
    void updateRetroEffects();
    void keepFocusInActivePane();
    void settleFocusInPanes();
    void buildTour();
    void observePreviewSources();
    QCoro::Task<> previewAfterRest(quint64 generation);

    const PaneViewServices m_viewServices;
    UserDefaults& m_defaults;
    DualPaneController* m_controller;
    FreeSpaceCache* m_freeSpace;
    CursorFolderInfo* m_folderInfo;
    PaneViewController* m_leftPane = nullptr;
    PaneViewController* m_rightPane = nullptr;
    MainSplit* m_mainSplit = nullptr;
    SidebarPanel* m_sidebarPanel = nullptr;
    QSplitter* m_panesSplit = nullptr;
    QFrame* m_previewSlot = nullptr;
    QFrame* m_terminalSlot = nullptr;
    TerminalPanelController* m_terminalPanel = nullptr;
    TerminalResizeHandle* m_terminalHandle = nullptr;
    TerminalPaneSync* m_terminalSync = nullptr;
    TerminalTabSessions* m_terminalTabSessions = nullptr;
    bool m_isTerminalVisible = false;
    int m_terminalHeight = 0;
    QFrame* m_functionKeySlot = nullptr;
    StatusBarView* m_statusBar = nullptr;
    AppTour* m_tour = nullptr;
    QPointer<TourOverlay> m_tourOverlay;
    RetroEffectsContainerView* m_retroEffects = nullptr;

    PreviewPanel* m_previewPanel = nullptr;
    bool m_isPreviewVisible = false;
    bool m_previewHiddenByTheme = false;
    // Bumped by every cursor move; a rest that ends behind it previews nothing.
    quint64 m_previewGeneration = 0;
    Pause m_pause;
    NotificationToken m_previewCloseToken;

    bool m_hasSetInitialDividerPosition = false;
    bool m_focusRefreshQueued = false;
    // The focus last came into the inactive pane by a click.
    bool m_inactivePaneClicked = false;
};
