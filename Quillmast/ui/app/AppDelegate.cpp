#include "Quillmast/ui/app/AppDelegate.h"

#include "Quillmast/ui/theme/ApplicationPalette.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/InterruptedWorkReport.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/activity/WorkJournal.h"
#include "Quillmast/model/app/AppLog.h"
#include "Quillmast/model/app/LaunchRequest.h"
#include "Quillmast/model/app/OpenFolderLink.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connections/ConnectionKinds.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/diff/CompareCopies.h"
#include "Quillmast/model/items/OpeningCommands.h"
#include "Quillmast/model/keyboard/GlobalHotKey.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/opening/KeptRemoteEdits.h"
#include "Quillmast/model/opening/PrivateCopy.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/pane/CanonicalPath.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/preview/RemotePreviewPlan.h"
#include "Quillmast/model/settings/SettingsTroubleAlerts.h"
#include "Quillmast/model/sidebar/SidebarActions.h"
#include "Quillmast/model/tips/BuiltInTips.h"
#include "Quillmast/model/tools/LocalFolderOpening.h"
#include "Quillmast/model/tour/AppTour.h"
#include "Quillmast/ui/app/ModalWindowCloser.h"
#include "Quillmast/ui/clipboard/SystemClipboard.h"
#include "Quillmast/ui/feedback/DebugOverlay.h"
#include "Quillmast/ui/keyboard/X11HotKeyGrabber.h"
#include "Quillmast/ui/plugins/PluginStopNotices.h"
#include "Quillmast/ui/plugins/PluginWindowsHost.h"
#include "Quillmast/ui/plugins/SystemTrayStatusArea.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/tips/TipOfTheDayWindow.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace {

// The run's one context, which every window it makes shares: the window
// services' defaults and notification center stand for the shared ones.
AppContext runContext(const MainWindowServices& services)
{
    AppContext app = services.app;
    app.defaults = services.panes.app.defaults;
    if (services.panes.app.notifications)
        app.notifications = services.panes.app.notifications;
    return app;
}

}  // namespace

AppDelegate::AppDelegate(MainWindowServices windowServices, MainMenuServices menuServices,
                         std::shared_ptr<MountManager> mountManager, QObject* parent)
    : QObject(parent)
    , m_services(std::move(windowServices))
    , m_menuServices(std::move(menuServices))
    , m_mountManager(std::move(mountManager))
    , m_defaults(*m_services.panes.app.defaults)
{
    m_services.app = runContext(m_services);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { noteActiveWindow(now); });
    // Settings reach the file shortly after they change; quitting must not
    // drop the last ones, even when the exit then cannot wait for the I/O pool.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_defaults.flush(); });
    new ApplicationPalette(*m_services.paneViews.themes, this);
}

AppDelegate::~AppDelegate()
{
    for (const QPointer<MainWindow>& window : std::as_const(m_ownWindows))
        delete window.data();
    delete m_tipsWindow;
    // A window that goes with the application saves its frame as it goes.
    m_defaults.flush();
}

// --- launch ---

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_hasLaunched)
        return;
    installAlertLetterKeys();
    startDebugOverlayIfEnabled();
    startBackgroundCleanup();
    restoreFolderAccess();
    configureMountManager();
    openMainWindow();
    m_hasLaunched = true;
    setupMainMenu();
    registerGlobalHotKey();
    installCloseModalMonitor();
    observeSidebarSettingsRequests();
    offerKeptRemoteEdits();
    tellSettingsTrouble();
    tellInterruptedWork();
    openPendingFolder();
    scheduleTipOfTheDay();
    activateEnabledPlugins();
}

void AppDelegate::installAlertLetterKeys()
{
    step(QStringLiteral("alertLetterKeys"));
    // Nothing to hook here: every question reaches the screen through the
    // window's prompter, which gives its buttons their letters as it shows it.
}

void AppDelegate::startDebugOverlayIfEnabled()
{
    step(QStringLiteral("debugOverlay"));
    DebugOverlay::startIfEnabled(m_defaults);
}

void AppDelegate::startBackgroundCleanup()
{
    step(QStringLiteral("backgroundCleanup"));
    // Off the launch path: neither the sweep of the temp folder nor the
    // keychain, which may wait for the user to unlock it, holds up the window.
    ioPool()->start([connections = m_services.panes.connections] {
        ConnectionKinds::removeStaleTempFiles();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        CompareCopies::removeStale(AppPaths::tempRoot(), now);
        PrivateCopy::removeStale(AppPaths::tempRoot(), now);
        RemotePreviewPlan::removeStaleCopies(AppPaths::tempRoot(), now);
        if (connections)
            connections->labelExistingItems();
    });
}

void AppDelegate::restoreFolderAccess()
{
    step(QStringLiteral("folderAccess"));
    SecurityScopedBookmarkManager& folderAccess = this->folderAccess();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&folderAccess] { folderAccess.stopAccessingAll(); });
    // Off the launch path: each folder is looked up on the disk, and a moved
    // one by reading its parent folder.
    ioPool()->start([&folderAccess] { folderAccess.restoreAllAccess(); });
}

SecurityScopedBookmarkManager& AppDelegate::folderAccess() const
{
    return m_menuServices.folderAccess ? *m_menuServices.folderAccess
                                       : SecurityScopedBookmarkManager::shared();
}

void AppDelegate::configureMountManager()
{
    step(QStringLiteral("mountManager"));
    // Before any pane can open a share: until now the share providers had
    // the fallback that mounts nothing. The manager unmounts what it
    // mounted when the application is about to quit.
    MountManagerBridge::configure(m_mountManager ? m_mountManager : MountManager::shared());
}

void AppDelegate::openMainWindow()
{
    step(QStringLiteral("mainWindow"));
    m_mainWindowController = makeMainWindow();
    bringForward(m_mainWindowController);
    // Once the launch is through: its Tip of the Day step reads the tour's
    // flag as it was, so a new user's first launch shows the tour, not a tip.
    QMetaObject::invokeMethod(&m_mainWindowController->dualPaneController().appTour(),
                              &AppTour::maybeStartOnFirstLaunch, Qt::QueuedConnection);
}

void AppDelegate::setupMainMenu()
{
    step(QStringLiteral("mainMenu"));
    MainMenuServices services = m_menuServices;
    services.frontmostWindow = [this] { return frontmostMainWindow(); };
    services.newWindow = [this] { openNewMainWindow(); };
    services.quit = [this] { requestQuit(); };
    m_mainMenu = new MainMenu(std::move(services), this);
    m_mainMenu->applicationCommands().add(CommandId::showTips, [this](const CommandContext&) { showTips(); });
    for (const QPointer<MainWindow>& window : std::as_const(m_ownWindows)) {
        if (window)
            m_mainMenu->install(*window);
    }
}

void AppDelegate::registerGlobalHotKey()
{
    step(QStringLiteral("globalHotKey"));
    GlobalHotKey& hotKey = m_globalHotKey ? *m_globalHotKey : GlobalHotKey::shared();
    if (!hotKey.grabber())
        hotKey.setGrabber(&X11HotKeyGrabber::shared());
    QPointer<AppDelegate> self(this);
    hotKey.onPress = [self] {
        if (self)
            self->toggleFromGlobalHotKey();
    };
    hotKey.register_();
}

void AppDelegate::toggleFromGlobalHotKey()
{
    bool shown = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown = shown || (qobject_cast<MainWindow*>(widget) && widget->isVisible());
    if (!shown || QGuiApplication::applicationState() != Qt::ApplicationActive) {
        for (const QPointer<QWidget>& hidden : std::exchange(m_hiddenByHotKey, {})) {
            if (hidden)
                hidden->show();
        }
        showMainWindow();
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            m_hiddenByHotKey.append(widget);
            widget->hide();
        }
    }
}

void AppDelegate::installCloseModalMonitor()
{
    step(QStringLiteral("closeModalMonitor"));
    m_closeModalMonitor = new ModalWindowCloser(this);
    qApp->installEventFilter(m_closeModalMonitor);
}

void AppDelegate::observeSidebarSettingsRequests()
{
    step(QStringLiteral("sidebarSettingsObserver"));
    m_menuServices.app.notifications->addObserver(
        this, SidebarActions::openSidebarSettings, nullptr,
        [this](const Notification&) { m_mainMenu->showSettings(QStringLiteral("sidebar")); });
}

void AppDelegate::openPendingFolder()
{
    if (!m_pendingOpenFolder)
        return;
    step(QStringLiteral("pendingFolder"));
    const QString folder = *std::exchange(m_pendingOpenFolder, std::nullopt);
    showFolder(folder, false);
}

void AppDelegate::offerKeptRemoteEdits()
{
    step(QStringLiteral("keptRemoteEdits"));
    MainWindow* window = m_mainWindowController;
    if (!window)
        return;
    auto* kept = new KeptRemoteEdits({&window->prompter(),
                                      window,
                                      &window->openingCommands().remoteEdits(),
                                      [this](const QString& path) { showLocalFile(path); },
                                      {},
                                      m_services.connectionDialogs.connections,
                                      {},
                                      {}},
                                     this);
    // Reads the disk and the keychain on the I/O pool and asks one question
    // at a time; the launch goes on meanwhile.
    [](KeptRemoteEdits* offer) -> QCoro::Task<> {
        QPointer<KeptRemoteEdits> alive(offer);
        auto offering = offer->offer();
        co_await offering;
        if (alive)
            alive->deleteLater();
    }(kept);
}

void AppDelegate::tellInterruptedWork()
{
    step(QStringLiteral("interruptedWork"));
    MainWindow* window = m_mainWindowController;
    auto report = std::make_shared<InterruptedWorkReport>(
        InterruptedWorkReport::Services{window ? &window->prompter() : nullptr, window,
                                        &WorkJournal::shared(), &OperationHistoryManager::shared()});
    // The journal's records of this run start once those of the last are taken.
    [](std::shared_ptr<InterruptedWorkReport> report) -> QCoro::Task<> { co_await report->tell(); }(report);
    WorkJournal::shared().follow(*m_services.app.activities);
}

void AppDelegate::tellSettingsTrouble()
{
    step(QStringLiteral("settingsTrouble"));
    MainWindow* window = m_mainWindowController;
    if (!window)
        return;
    // Goes with the window, whose prompter tells the trouble.
    auto* alerts = new SettingsTroubleAlerts(m_defaults, window->prompter(), window, window);
    alerts->start();
}

void AppDelegate::scheduleTipOfTheDay()
{
    // An absent key means the tips are on; the tour's flag as stored now,
    // after the window opened.
    if (!m_defaults.boolValue(showTipsOnLaunchKey).value_or(true)
        || !m_defaults.boolForKey(hasSeenAppTourKey))
        return;
    step(QStringLiteral("tipOfTheDay"));
    // Half a second on, so the main window is up and drawn before the tip comes in front of it.
    QTimer::singleShot(500, this, &AppDelegate::showTips);
}

void AppDelegate::showTips()
{
    // Tips that did not read were logged; there is nothing to page through.
    if (allTips().isEmpty())
        return;
    if (!m_tipsWindow)
        m_tipsWindow = new TipOfTheDayWindow(m_defaults,
                                             m_menuServices.shortcuts ? *m_menuServices.shortcuts
                                                                      : KeyboardShortcutSettings::shared());
    m_tipsWindow->showWindow();
}

void AppDelegate::activateEnabledPlugins()
{
    step(QStringLiteral("plugins"));
    PluginManager* manager = m_pluginManager ? m_pluginManager : &PluginManager::shared();
    static SystemClipboard pluginClipboard;
    static PluginWindowsHost pluginWindows;
    static SystemTrayStatusArea pluginStatusArea;
    manager->setClipboard(&pluginClipboard);
    manager->setWindows(&pluginWindows);
    manager->setStatusArea(&pluginStatusArea);
    new PluginStopNotices(*manager);
    if (MainWindow* window = m_mainWindowController) {
        manager->setPrompter(&window->prompter());
        // A closed window's prompter is gone; approvals wait for the next window.
        connect(window, &QObject::destroyed, manager, [manager] { manager->setPrompter(nullptr); });
    }
    // The window is up and usable while plug-ins start and their approvals are asked.
    [](PluginManager* plugins) -> QCoro::Task<> {
        QPointer<PluginManager> alive(plugins);
        co_await plugins->discoverPlugins();
        if (!alive)
            co_return;
        const QStringList enabled = alive->enabledPluginIds();
        for (const QString& id : enabled) {
            if (!alive)
                co_return;
            if (alive->plugins().contains(id))
                co_await alive->activatePlugin(id);
        }
    }(manager);
}

// --- main windows ---

MainWindow* AppDelegate::makeMainWindow()
{
    MainWindowServices services = m_services;
    if (m_pluginManager)
        services.plugins = m_pluginManager;
    auto* window = new MainWindow(std::move(services));
    // Closed means gone: no command or request can reach a closed window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_ownWindows.append(window);
    if (m_mainMenu)
        m_mainMenu->install(*window);
    return window;
}

void AppDelegate::openNewMainWindow()
{
    bringForward(makeMainWindow());
}

void AppDelegate::bringForward(MainWindow* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::noteActiveWindow(QWidget* now)
{
    auto* window = now ? qobject_cast<MainWindow*>(now->window()) : nullptr;
    if (!window)
        return;
    m_recentWindows.removeIf(
        [window](const QPointer<MainWindow>& known) { return !known || known == window; });
    m_recentWindows.prepend(window);
}

MainWindow* AppDelegate::frontmostMainWindow() const
{
    auto* active = qobject_cast<MainWindow*>(QApplication::activeWindow());
    if (active && active->isVisible())
        return active;
    for (const QPointer<MainWindow>& window : m_recentWindows) {
        if (window && window->isVisible())
            return window;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window && window->isVisible())
            return window;
    }
    // Hidden but not closed: the last window in keep-running mode.
    return m_mainWindowController;
}

void AppDelegate::showMainWindow()
{
    MainWindow* window = frontmostMainWindow();
    if (!window) {
        window = makeMainWindow();
        if (!m_mainWindowController)
            m_mainWindowController = window;
    }
    bringForward(window);
}

// --- opening links and folders ---

void AppDelegate::open(const LaunchRequest& request)
{
    if (!request.links.isEmpty())
        openLinks(request.links);
    if (!request.paths.isEmpty())
        openFolders(request.paths);
}

void AppDelegate::receiveLaunch(const QStringList& arguments)
{
    if (arguments.isEmpty())
        showMainWindow();
    else
        open(LaunchRequest::fromArguments(arguments));
}

void AppDelegate::openLinks(const QList<QUrl>& links)
{
    QStringList folders;
    for (const QUrl& link : links) {
        const OpenFolderLink parsed = OpenFolderLink::parse(link, AppPaths::homeDir());
        if (parsed.folder)
            folders.append(*parsed.folder);
        else
            qCWarning(lcApp, "Ignored the link %s: %s", qUtf8Printable(link.toDisplayString()),
                      qUtf8Printable(parsed.rejection));
    }
    if (!folders.isEmpty())
        openExistingFolders(folders, false, false);
}

void AppDelegate::openFolders(const QStringList& paths)
{
    openExistingFolders(paths, true, true);
}

QCoro::Task<> AppDelegate::openExistingFolders(QStringList candidates, bool firstOnly, bool bringToFront)
{
    QPointer<AppDelegate> self(this);
    // The paths come from outside and may lie on a slow or hung mount.
    auto probing = onIoPool([candidates] {
        QList<std::optional<QString>> folders;
        for (const QString& candidate : candidates) {
            if (LocalFileInfo::isFolder(candidate))
                folders.append(resolvedOutsidePath(candidate));
            else
                folders.append(std::nullopt);
        }
        return folders;
    });
    const QList<std::optional<QString>> folders = co_await probing;
    if (!self)
        co_return;
    for (qsizetype index = 0; index < candidates.size(); ++index) {
        if (!folders.at(index)) {
            qCWarning(lcApp, "Ignored %s: not a folder", qUtf8Printable(candidates.at(index)));
            continue;
        }
        const QString& folder = *folders.at(index);
        if (!m_hasLaunched)
            m_pendingOpenFolder = folder;
        else
            showFolder(folder, bringToFront);
        if (firstOnly)
            co_return;
    }
}

// The file gets the cursor in the frontmost window's active pane.
QCoro::Task<> AppDelegate::showLocalFile(QString path)
{
    QPointer<AppDelegate> self(this);
    auto showing = showFolder(LocalPath::parent(path), true);
    co_await showing;
    MainWindow* window = self ? frontmostMainWindow() : nullptr;
    if (!window)
        co_return;
    PaneManager& pane = window->dualPaneController().activePaneManager();
    const QList<FileItem>& rows = pane.filteredItems();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows[row].hasPath(path)) {
            pane.setCursorIndex(row);
            co_return;
        }
    }
}

QCoro::Task<> AppDelegate::showFolder(QString folder, bool bringToFront)
{
    MainWindow* window = frontmostMainWindow();
    if (!window) {
        showMainWindow();
        window = frontmostMainWindow();
    }
    if (!window)
        co_return;
    if (bringToFront)
        bringForward(window);
    auto opening = openLocalFolder(window->dualPaneController().activePaneManager(), std::move(folder));
    co_await opening;
}

// --- quitting ---

void AppDelegate::requestQuit()
{
    // The window's quit check asks over it and lets its siblings close.
    if (MainWindow* window = frontmostMainWindow())
        window->requestQuit();
    else
        terminate();
}

void AppDelegate::terminate()
{
    if (m_services.terminate)
        m_services.terminate();
    else
        QCoreApplication::quit();
}
