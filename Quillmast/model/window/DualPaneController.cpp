/*
 * Ties two pane models to one window: commands go in as method calls, pane events come in as
 * notifications, and results go out as signals. The notification handlers compare the sender with
 * the two models to tell which side spoke. Commands that take time are coroutines; those that
 * touch this object after a wait hold a QPointer to it and stop once it is gone. Most work is
 * routed through m_activePaneSide, so what "active" means is settled at the moment of each call.
 */
#include "Quillmast/model/window/DualPaneController.h"

#include "Quillmast/model/pane/PaneDefaults.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/window/PluginOpenProvider.h"
#include "Quillmast/model/window/SyncBrowsing.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

DualPaneController::DualPaneController(const PaneServices& services, QObject* parent)
    : QObject(parent)
    , m_defaults(*services.app.defaults)
    , m_notifications(*services.app.notifications)
{
    // Reads m_defaults, which the initializer list has already bound. The signal it may emit
    // reaches nobody yet, so a window has to read splitOrientation() itself after construction.
    restoreSplitOrientation();
    // One provider object for both sides; each may switch its own later.
    const ProviderRef local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    m_left = std::make_unique<PaneManager>(local, AppPaths::homeDir(), PaneSide::left, services);
    m_right = std::make_unique<PaneManager>(local, AppPaths::homeDir(), PaneSide::right, services);
    m_syncBrowsing = new SyncBrowsing(*m_left, *m_right, m_defaults, this);
    connect(m_syncBrowsing, &SyncBrowsing::refused, this, &DualPaneController::commandRefused);

    // The observers come after the panes because their handlers dereference m_left and m_right.
    m_notifications.addObserver(this, PaneNotifications::paneStateDidChange, nullptr,
                                [this](const Notification& n) { onPaneStateDidChange(n); });
    m_notifications.addObserver(this, PaneNotifications::paneCursorDidChange, nullptr,
                                [this](const Notification& n) { onPaneCursorDidChange(n); });
    m_notifications.addObserver(this, paneDidReceiveClick, nullptr,
                                [this](const Notification& n) { onPaneClick(n); });
    m_notifications.addObserver(this, PluginOpenProvider::notificationName, nullptr,
                                [this](const Notification& n) { onPluginOpenProvider(n); });
    m_notifications.addObserver(this, splitOrientationChanged, nullptr,
                                [this](const Notification&) { restoreSplitOrientation(); });
    m_notifications.addObserver(this, sortDirectoriesFirstChanged, nullptr,
                                [this](const Notification&) { handleSortDirectoriesFirstChanged(); });
}

void DualPaneController::handleSortDirectoriesFirstChanged()
{
    const FolderPlacement placement = PaneDefaults(m_defaults).folderPlacement();
    m_left->setFolderPlacement(placement);
    m_right->setFolderPlacement(placement);
}

DualPaneController::~DualPaneController() = default;

PaneRowState& DualPaneController::rows(PaneSide side) const
{
    return paneManager(side).rows();
}

const PaneLocation& DualPaneController::location(PaneSide side) const
{
    return paneManager(side).location();
}

PaneNavigation& DualPaneController::navigation(PaneSide side) const
{
    return paneManager(side);
}

bool DualPaneController::activePaneIsLocal() const
{
    return activePaneManager().isLocalProvider();
}

QCoro::Task<> DualPaneController::loadListings()
{
    // The flag is set before the first wait, so a second call made during the load lands here and
    // ends with the same listingsLoaded signal instead of listing again.
    if (m_isLoadingListings) {
        auto loaded = qCoro(this, &DualPaneController::listingsLoaded);
        co_await loaded;
        co_return;
    }
    m_isLoadingListings = true;
    QPointer<DualPaneController> self(this);
    auto left = m_left->refresh();
    co_await left;
    if (!self)
        co_return;
    auto right = m_right->refresh();
    co_await right;
    if (!self)
        co_return;
    // Cleared before the signal, so that a slot which calls loadListings again starts a new load
    // rather than waiting for a signal that is already being sent.
    m_isLoadingListings = false;
    Q_EMIT listingsLoaded();
}

void DualPaneController::setActivePaneSide(PaneSide side)
{
    m_activePaneSide = side;
    Q_EMIT activePaneSideAssigned(side);
    m_notifications.post(activePaneDidChange, this, {{QStringLiteral("side"), toRaw(side)}});
}

void DualPaneController::refreshKeyboardFocusArea(bool inSidebar, bool inTerminal, bool terminalVisible)
{
    KeyboardFocusArea area = KeyboardFocusArea::pane;
    // The sidebar wins over the terminal. With inTerminal true but terminalVisible false the area
    // is pane, so a hidden terminal never counts as holding the keyboard.
    if (inSidebar)
        area = KeyboardFocusArea::sidebar;
    else if (terminalVisible && inTerminal)
        area = KeyboardFocusArea::terminal;
    if (area == m_focusArea)
        return;
    m_focusArea = area;
    Q_EMIT keyboardFocusAreaChanged(area);
}

void DualPaneController::setSplitOrientation(SplitOrientation orientation)
{
    m_splitOrientation = orientation;
    Q_EMIT splitOrientationAssigned(orientation);
    m_defaults.set(splitOrientationKey, toRaw(orientation));
}

void DualPaneController::restoreSplitOrientation()
{
    if (const std::optional<QString> raw = m_defaults.string(splitOrientationKey)) {
        // A missing or unknown stored value leaves the current orientation as it is. A known one
        // goes through setSplitOrientation, which announces it and writes the same value back.
        if (const std::optional<SplitOrientation> orientation = splitOrientationFromRaw(*raw))
            setSplitOrientation(*orientation);
    }
}

void DualPaneController::onPaneStateDidChange(const Notification& notification)
{
    // The other pane's changes do not show; a sender that is no pane still counts.
    if (notification.object == &inactivePaneManager())
        return;
    // The first change queues one flush and later ones return here until it runs. Ten changes in
    // one pass of the event loop thus give one status bar update.
    if (m_statusBarUpdateScheduled)
        return;
    m_statusBarUpdateScheduled = true;
    QMetaObject::invokeMethod(this, &DualPaneController::flushStatusBarUpdate, Qt::QueuedConnection);
}

void DualPaneController::flushStatusBarUpdate()
{
    // Reset before the signals, so that a change made by one of their slots queues another flush
    // instead of being lost.
    m_statusBarUpdateScheduled = false;
    Q_EMIT statusBarUpdateDue();
    Q_EMIT cursorFolderInfoDue();
}

void DualPaneController::onPaneCursorDidChange(const Notification& notification)
{
    // Not gathered into a burst like state changes: each cursor move of the active pane is passed
    // on at once. Moves in the inactive pane are dropped.
    if (notification.object == &activePaneManager())
        Q_EMIT cursorFolderInfoDue();
}

void DualPaneController::onPaneClick(const Notification& notification)
{
    // A sender that is neither pane model changes nothing.
    if (notification.object == m_left.get())
        activatePane(PaneSide::left);
    else if (notification.object == m_right.get())
        activatePane(PaneSide::right);
}

bool DualPaneController::isSyncBrowsingEnabled() const
{
    return m_syncBrowsing->isEnabled();
}

void DualPaneController::toggleSyncBrowsing()
{
    m_syncBrowsing->toggle();
}

void DualPaneController::goBack()
{
    activePaneManager().goBack();
}

void DualPaneController::goForward()
{
    activePaneManager().goForward();
}

QCoro::Task<> DualPaneController::swapPanes()
{
    PaneManager& left = *m_left;
    PaneManager& right = *m_right;
    if (left.isInNestedArchive() || right.isInNestedArchive()) {
        // Such a pane's archive lives in a temporary copy that the pane
        // removes when it leaves: the other pane would be left without it.
        Q_EMIT commandRefused(
            QStringLiteral("Swap Panes"),
            QStringLiteral("A pane inside an archive within another archive cannot be swapped."));
        co_return;
    }
    // Both paths are read before either pane moves. With left on /a and right on /b, left goes to
    // /b first; reading left's path only then would send right to /b as well.
    const QString leftPath = left.currentPath();
    const QString rightPath = right.currentPath();
    QPointer<DualPaneController> self(this);
    // With one shared provider a plain navigation is enough, and no provider or credential has to
    // change hands.
    if (left.provider() == right.provider()) {
        auto leftGoing = left.navigate(rightPath);
        co_await leftGoing;
        if (!self)
            co_return;
        auto rightGoing = right.navigate(leftPath);
        co_await rightGoing;
        co_return;
    }
    // Provider and credential are saved for both sides before the first switch, because that
    // switch replaces what the left pane holds and the second one still needs it.
    const ProviderRef leftProvider = left.provider();
    const ProviderRef rightProvider = right.provider();
    const OptionalCredential leftCredential = left.activeCredential();
    const OptionalCredential rightCredential = right.activeCredential();
    // Neither provider closes: the other pane holds it next.
    auto leftSwitching = left.switchProvider(rightProvider, rightPath, rightCredential, false);
    co_await leftSwitching;
    // The panes belong to this object, so the reference right is valid only while self is.
    if (!self)
        co_return;
    auto rightSwitching = right.switchProvider(leftProvider, leftPath, leftCredential, false);
    co_await rightSwitching;
}

QCoro::Task<> DualPaneController::syncPanes()
{
    // Source and target are fixed here, so a change of the active side during the navigation does
    // not redirect it. Nothing of this object is used after the wait, hence no QPointer.
    PaneManager& source = activePaneManager();
    PaneManager& target = inactivePaneManager();
    if (!SyncBrowsing::showSameFileSystem(source, target)) {
        Q_EMIT commandRefused(QStringLiteral("Sync Panes"), SyncBrowsing::differentFileSystemsMessage);
        co_return;
    }
    auto navigating = target.navigate(source.currentPath());
    co_await navigating;
}

void DualPaneController::onPluginOpenProvider(const Notification& notification)
{
    const auto request = PluginOpenProvider::read(notification.userInfo);
    // An empty answersPluginOpen counts as yes; only a set function that returns false declines
    // the request.
    if (!request || (answersPluginOpen && !answersPluginOpen()))
        return;
    // The last argument is true here, unlike in swapPanes, where the provider a pane leaves is
    // still needed by the other one. The call is not awaited, so the handler returns while the
    // switch goes on.
    activePaneManager().switchProvider(request->provider, request->path, std::nullopt, true);
}
