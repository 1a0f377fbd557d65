#pragma once

#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/window/SplitOrientation.h"
#include "Quillmast/model/window/StatusBarTexts.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class NotificationCenter;
class PaneLocation;
class PaneNavigation;
class PaneRowState;
class SyncBrowsing;
class UserDefaults;
struct Notification;

// Which area of a main window holds the keyboard.
enum class KeyboardFocusArea { pane, sidebar, terminal };

// The state behind a main window's body: the two pane models, which one is
// active, where the keyboard is, how the panes are arranged, and when the
// status bar is due. The window's widget shows it and stays thin.
//
// Both pane models exist from construction on, on one local-disk provider
// rooted at "/" at the user's home folder (or where their start-up settings
// say), so every accessor answers at any time. GUI thread only.
class DualPaneController : public QObject
{
    Q_OBJECT

public:
    // Posted on every assignment of the active side, equal or not, with this
    // controller as the object and the side's raw value under "side".
    static inline const QString activePaneDidChange = QStringLiteral("Quillmast.ActivePaneDidChange");
    // Posted by a pane's views on a click, with the pane model as the object.
    static inline const QString paneDidReceiveClick = QStringLiteral("Quillmast.PaneDidReceiveClick");
    // Posted by the settings after they wrote splitOrientationKey.
    static inline const QString splitOrientationChanged = QStringLiteral("SplitOrientationChanged");
    static inline const QString splitOrientationKey = QStringLiteral("splitOrientation");
    // Posted by the settings after they wrote where folders sort.
    static inline const QString sortDirectoriesFirstChanged = QStringLiteral("SortDirectoriesFirstChanged");

    // Restores the split orientation from the defaults.
    explicit DualPaneController(const PaneServices& services = PaneServices::shared(),
                                QObject* parent = nullptr);
    ~DualPaneController() override;

    // --- the panes ---
    PaneManager& leftPaneManager() const { return *m_left; }
    PaneManager& rightPaneManager() const { return *m_right; }
    PaneManager& paneManager(PaneSide side) const { return side == PaneSide::left ? *m_left : *m_right; }
    PaneManager& activePaneManager() const { return paneManager(m_activePaneSide); }
    NotificationCenter& notifications() const { return m_notifications; }
    PaneManager& inactivePaneManager() const { return paneManager(otherSide(m_activePaneSide)); }
    // The parts of a pane, for code that needs no more of it than them.
    PaneRowState& rows(PaneSide side) const;
    const PaneLocation& location(PaneSide side) const;
    PaneNavigation& navigation(PaneSide side) const;
    PaneRowState& activeRows() const { return rows(m_activePaneSide); }
    const PaneLocation& activeLocation() const { return location(m_activePaneSide); }
    PaneNavigation& activeNavigation() const { return navigation(m_activePaneSide); }
    // The active pane is on the local disk itself (not a share, a sync
    // folder or an archive).
    bool activePaneIsLocal() const;
    // Lists the left and then the right folder; completes when both are
    // listed. A call while a load runs joins it: a second load would make
    // the first one's listings stale halfway.
    QCoro::Task<> loadListings();

    // --- the active pane ---
    PaneSide activePaneSide() const { return m_activePaneSide; }
    // Every assignment, also of the same side, announces the side: first
    // activePaneSideAssigned (the window marks and focuses the pane), then
    // the notification.
    void setActivePaneSide(PaneSide side);
    void activatePane(PaneSide side) { setActivePaneSide(side); }
    void toggleActivePane() { setActivePaneSide(otherSide(m_activePaneSide)); }
    static PaneSide otherSide(PaneSide side)
    {
        return side == PaneSide::left ? PaneSide::right : PaneSide::left;
    }

    // --- keyboard focus ---
    KeyboardFocusArea keyboardFocusArea() const { return m_focusArea; }
    // Where the keyboard went: the sidebar when the focus lies in it, the
    // terminal only while it is shown, the panes in every other case.
    void refreshKeyboardFocusArea(bool inSidebar, bool inTerminal, bool terminalVisible);

    // --- arrangement ---
    SplitOrientation splitOrientation() const { return m_splitOrientation; }
    // Every assignment, also of the same value, re-applies and stores it.
    void setSplitOrientation(SplitOrientation orientation);
    void toggleSplitOrientation() { setSplitOrientation(toggled(m_splitOrientation)); }
    // Both panes, left first, take the folder placement the defaults now hold.
    void handleSortDirectoriesFirstChanged();

    // --- plug-in file systems ---
    // Whether this window answers a plug-in's request to open its file
    // system in the active pane; every window does until one says otherwise.
    std::function<bool()> answersPluginOpen;

    // --- status bar ---
    StatusBarValues statusBarValues() const { return StatusBarValues::of(activePaneManager().rows()); }

    // --- moving the panes together ---
    SyncBrowsing& syncBrowsing() const { return *m_syncBrowsing; }
    bool isSyncBrowsingEnabled() const;
    void toggleSyncBrowsing();
    // Start the history step of the pane active now and return.
    void goBack();
    void goForward();
    // Each pane takes the other's folder with its file system: provider,
    // path and saved connection move together. Panes on one provider just
    // exchange folders, each recording its step in its own history.
    QCoro::Task<> swapPanes();
    // The inactive pane goes to the active pane's folder; refused while the
    // panes show different file systems, where the path means nothing.
    QCoro::Task<> syncPanes();

Q_SIGNALS:
    void activePaneSideAssigned(PaneSide side);
    void keyboardFocusAreaChanged(KeyboardFocusArea area);
    void splitOrientationAssigned(SplitOrientation orientation);
    // Once per burst of changes of the active pane's listing or selection.
    void statusBarUpdateDue();
    // The active pane's cursor moved, or its listing changed.
    void cursorFolderInfoDue();
    // A command could not run as asked; the window tells the user.
    void commandRefused(const QString& title, const QString& message);
    // A command's outcome for the status bar, shown for duration.
    void temporaryMessageRequested(const QString& message, std::chrono::milliseconds duration);
    // A command found nothing to act on.
    void beepRequested();
    void listingsLoaded();

private:
    void restoreSplitOrientation();
    void onPaneStateDidChange(const Notification& notification);
    void onPaneCursorDidChange(const Notification& notification);
    void onPaneClick(const Notification& notification);
    void onPluginOpenProvider(const Notification& notification);
    void flushStatusBarUpdate();

    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    std::unique_ptr<PaneManager> m_left;
    std::unique_ptr<PaneManager> m_right;
    SyncBrowsing* m_syncBrowsing;
    PaneSide m_activePaneSide = PaneSide::left;
    KeyboardFocusArea m_focusArea = KeyboardFocusArea::pane;
    SplitOrientation m_splitOrientation = SplitOrientation::horizontal;
    bool m_statusBarUpdateScheduled = false;
    bool m_isLoadingListings = false;
};
