/*
 * Builds one main window around the two-pane view and joins it to the commands, dialogs, tools and
 * toolbar that act on it. The constructor first completes the service bundle, then makes the parts
 * in the order they need each other; several callbacks look up their targets only when they run.
 * View-mode buttons change the active pane and are then set from that pane's mode. A theme change
 * recolours the window and adds, removes or refreshes the toolbar. Quitting and closing share one
 * asynchronous check, and the frame is stored when the window hides.
 */
#include "Quillmast/ui/window/MainWindow.h"

#include "Quillmast/ui/theme/ColorCodes.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/assembly/WindowAssembly.h"
#include "Quillmast/model/bookmarks/BookmarkCommands.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "Quillmast/model/dropstack/DropstackTransfer.h"
#include "Quillmast/model/foldersize/FolderSizeCache.h"
#include "Quillmast/model/items/ArchiveBrowsing.h"
#include "Quillmast/model/items/ArchiveExtraction.h"
#include "Quillmast/model/items/BatchCommands.h"
#include "Quillmast/model/items/OpeningCommands.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/platform/CanberraSoundPlayer.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/tools/ToolEntryPoints.h"
#include "Quillmast/model/transfer/TransferEngine.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/RemoteUploadNotices.h"
#include "Quillmast/model/window/WindowFrameAutosave.h"
#include "Quillmast/model/window/WorkspaceManager.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/archives/ArchiveCreationManager.h"
#include "Quillmast/ui/archives/ArchiveLoadingOverlay.h"
#include "Quillmast/ui/bookmarks/BookmarksUI.h"
#include "Quillmast/ui/clipboard/SystemClipboard.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/contextmenu/PaneContextMenu.h"
#include "Quillmast/ui/dropstack/DropstackPanel.h"
#include "Quillmast/ui/feedback/DiagnosticLogCommand.h"
#include "Quillmast/ui/feedback/PanelProgressPresenter.h"
#include "Quillmast/ui/files/DesktopReveal.h"
#include "Quillmast/ui/files/ItemActionTools.h"
#include "Quillmast/ui/files/PaneFileTools.h"
#include "Quillmast/ui/files/WidgetPermissionsPrompter.h"
#include "Quillmast/ui/keyboard/DualPaneCommands.h"
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/palette/WindowPalettes.h"
#include "Quillmast/ui/pane/ListIcons.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/sidebar/WindowSidebar.h"
#include "Quillmast/ui/theme/CobaltSounds.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/tools/AppDeleterManager.h"
#include "Quillmast/ui/tools/FileToolWindows.h"
#include "Quillmast/ui/tools/ToolWindows.h"
#include "Quillmast/ui/viewer/ViewerCommands.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/QuitAlert.h"
#include "Quillmast/ui/workspaces/WorkspacesUI.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

namespace {

// Set once quitting was allowed, so that the windows closing on the way out
// do not ask again.
bool& quitAllowed()
{
    // One flag for the whole process, shared by all main windows: confirmQuit() sets it and
    // closeEvent() reads it. Nothing here sets it back.
    static bool allowed = false;
    return allowed;
}

// One view-mode button; buildToolbar() turns each entry into a checkable action of an exclusive
// group.
struct ViewModeSegment
{
    ViewMode mode;
    const char* title;
    const char* iconName;
    QStyle::StandardPixmap fallback;
};

// In raw-value order: the segment's index is the mode's raw value.
const ViewModeSegment kViewModeSegments[] = {
    {ViewMode::list, "List", "view-list-details", QStyle::SP_FileDialogDetailedView},
    {ViewMode::icon, "Icon", "view-list-icons", QStyle::SP_FileDialogListView},
    {ViewMode::column, "Column", "view-split-left-right", QStyle::SP_FileDialogContentsView},
    {ViewMode::columnBrowser, "Column Browser", "view-file-columns", QStyle::SP_DirOpenIcon},
};

// A toolbar icon by its name in the desktop's icon theme, and the style's
// picture where the theme has none.
struct ToolbarIcon
{
    QString name;
    QStyle::StandardPixmap fallback;
};

// Kept on each button, so its icon can be made again from the theme of now.
const char* const kIconNameProperty = "toolbarIconName";
const char* const kIconFallbackProperty = "toolbarIconFallback";

QIcon themedIcon(const ToolbarIcon& icon)
{
    return QIcon::fromTheme(icon.name, QApplication::style()->standardIcon(icon.fallback));
}

// The name serves as text and as object name, by which toolbarAction() finds the button, so it
// must be unique in the toolbar. The two properties are what refreshToolbarIcons() later makes the
// icon from.
QAction* addButton(QToolBar* toolbar, const QString& name, const QString& tip, const ToolbarIcon& icon)
{
    QAction* action = toolbar->addAction(themedIcon(icon), name);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setProperty(kIconNameProperty, icon.name);
    action->setProperty(kIconFallbackProperty, int(icon.fallback));
    return action;
}

// An empty widget that takes spare width. The toolbar has two, which set the navigation and
// view-mode buttons apart from those at either end.
void addFlexibleSpace(QToolBar* toolbar)
{
    auto* space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
}

// A local item into a local folder through the window's move batch, which
// writes through a pane's provider: a pane on this computer, the other one
// first. Nothing moves while both panes show servers.
QCoro::Task<QStringList> moveToLocalFolder(DualPaneController& panes, BatchCommands& batches, FileItem item,
                                           QString folder)
{
    PaneManager& other = panes.inactivePaneManager();
    PaneManager& active = panes.activePaneManager();
    // With a server in the other pane and this computer in the active one, the active pane is
    // taken. With servers in both, the caller gets an empty list.
    PaneManager* local = other.isLocalProvider() ? &other : active.isLocalProvider() ? &active : nullptr;
    if (!local)
        co_return QStringList();
    BatchRequest request;
    request.items = QList<FileItem>{item};
    request.destinationDirectory = folder;
    request.confirm = false;
    request.to = local;
    // The source is a local provider made here, not a pane's, because the item need not come from
    // either pane. The item and the folder were passed by value and so last across the await
    // below; panes and batches are references and must outlive the move.
    request.sourceProvider = std::make_shared<LocalProvider>(QStringLiteral("/"));
    auto moving = batches.moveSelectedToOtherPane(std::move(request));
    co_return co_await moving;
}

}  // namespace

// Sets only the plugins; the other members keep their defaults, and the constructor's
// fillInServices() completes those the window needs.
MainWindowServices MainWindowServices::shared()
{
    MainWindowServices services;
    services.plugins = &PluginManager::shared();
    return services;
}

// The pane services must bring user defaults, as m_defaults is bound to them here. The
// initialisers read m_services and m_defaults, so those two members have to stay declared before
// the ones that use them.
MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent)
    , m_services(std::move(services))
    , m_defaults(*m_services.panes.app.defaults)
    , m_dualPane(new DualPaneViewController(m_services.panes, m_services.paneViews, this))
    , m_commands(new CommandRegistry(this))
    , m_frameAutosave(std::make_unique<WindowFrameAutosave>(m_defaults, frameAutosaveName))
{
    // Must come first: the lines below dereference the prompter and hand on services that may
    // still be null before this call.
    fillInServices();
    setWindowTitle(QStringLiteral("Quillmast"));
    setMinimumSize(600, 400);
    setCentralWidget(m_dualPane);
    m_keyboard = new MainViewKeyboard(
        *m_dualPane, *m_commands, [this] { requestQuit(); },
        {m_services.shortcuts, m_services.typedSequence, m_services.app, m_services.paneViews.themes,
         m_services.undo},
        this);
    // The function-key bar follows admin mode only where there is an admin manager. It listens on
    // the pane views' notification centre when they bring one, otherwise on the window's.
    if (m_services.paneViews.adminMode)
        m_keyboard->functionKeyBar().followAdminMode(m_services.paneViews.app.notifications
                                                         ? *m_services.paneViews.app.notifications
                                                         : *m_services.app.notifications,
                                                     *m_services.paneViews.adminMode);
    // The callbacks reach m_assembly, which is made only further down. They look it up when they
    // run, so none of them may be called before the constructor has got that far.
    m_palettes = new WindowPalettes(
        *m_dualPane, *m_commands,
        {m_services.shortcuts ? m_services.shortcuts : &KeyboardShortcutSettings::shared(), m_services.app,
         m_services.paneViews.themes, m_services.openFile, m_services.plugins,
         [this](FileItem item, QString folder) {
             return moveToLocalFolder(m_dualPane->controller(), m_assembly->commands().batches(),
                                      std::move(item), std::move(folder));
         },
         [this] { return &m_assembly->commands().opening().opener(); },
         [this](const QString& archivePath, const QString& entryPath) {
             m_assembly->commands().archiveBrowsing().revealEntry(archivePath, entryPath);
         }},
        this);
    DualPaneController& panes = m_dualPane->controller();
    // Filled before the assembly and kept as a member, because its address goes to the tools,
    // launchers and sidebar made below; it must stay in place as long as they use it.
    m_context = commandContext();
    m_assembly = new WindowAssembly(panes, *m_commands, m_context, commandWidgets(), this);
    UserPrompter& prompter = *m_services.context.prompter;
    m_fileTools = new PaneFileTools(panes, this, prompter, this);
    m_itemTools = new ItemActionTools(this, this);
    m_fileToolWindows = new FileToolWindows(panes, prompter, this, nullptr, this);
    m_toolWindows = new ToolWindows(panes, prompter, this, this);
    auto* appDeleter = new AppDeleterManager({&m_context}, this, this);
    BookmarkCommands& bookmarks = m_assembly->bookmarks();
    auto* bookmarksUI = new BookmarksUI(BookmarkManager::shared(), bookmarks, this, this);
    // The connector callback answers null until buildConnectionLaunchers() has run, since
    // m_connections is set only there.
    auto* workspaces = new WorkspacesUI(
        panes,
        {m_services.workspaces ? *m_services.workspaces : WorkspaceManager::shared(),
         *m_services.paneViews.themes, prompter, *m_services.app.notifications},
        [this] { return m_connections ? &m_connections->connector() : nullptr; }, this, this);
    m_keyboard->body().setBookmarkNavigator(
        [&bookmarks](const QString& shortcut) { return bookmarks.navigateToBookmark(shortcut); });
    auto* diagnostics = makeDiagnosticLogCommand();
    // The order matters: the panel takes its transfer from the assembly, and the sidebar takes the
    // connector from the launchers, so m_connections must be set before buildSidebar().
    buildDropstackPanel();
    buildConnectionLaunchers();
    buildSidebar();
    auto* viewer = new ViewerCommands(*m_dualPane, {{&m_context}}, this);
    // Comes after the build calls, as the list copies the pointers m_connections and m_sidebar at
    // this moment.
    m_assembly->join({m_fileTools, m_fileToolWindows, m_toolWindows, appDeleter, bookmarksUI, workspaces,
                      diagnostics, m_connections, m_sidebar, viewer});
    OpeningCommands& opening = m_assembly->commands().opening();
    for (PaneViewController* pane : {&m_dualPane->leftPaneController(), &m_dualPane->rightPaneController()}) {
        new PaneContextMenu(*pane,
                            {m_commands, &panes, &opening.opener(), &opening.tools(), m_services.plugins});
        pane->setPaneDrop(&m_assembly->commands().paneDrop());
    }
    // Plain opening, archives and extraction each get their own handler. The handlers hold
    // references into the assembly's commands, so the assembly has to live as long as the keyboard
    // may call them.
    m_keyboard->body().setFileOpener(
        [&opening](const FileItem& item, PaneManager& pane) { opening.open(item, pane); });
    ArchiveBrowsing& archives = m_assembly->commands().archiveBrowsing();
    m_keyboard->body().setOpener(ItemOpening::openArchive, [&archives](const FileItem& item, PaneManager&) {
        archives.openArchive(item);
    });
    ArchiveExtraction& extraction = m_assembly->commands().archiveExtraction();
    m_keyboard->body().setOpener(
        ItemOpening::extractArchive,
        [&extraction](const FileItem& item, PaneManager& pane) { extraction.extractArchives({item}, pane); });
    new RemoteUploadNotices(panes, *m_services.app.notifications, this);
    restoreFrame();
    applyTheme();
    updateToolbar();
    connect(m_dualPane, &DualPaneViewController::viewModeControlSyncRequested, this,
            &MainWindow::updateViewModeControl);
    connectCommands();
    connect(m_services.paneViews.themes, &ThemeManager::themeDidChange, this, [this] {
        applyTheme();
        updateToolbar();
    });
    // F10 quits from anywhere in this window, text fields included.
    auto* quit = new QShortcut(QKeySequence(Qt::Key_F10), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] { m_commands->run(CommandId::quit); });
    // updateToolbar() already asked for this when it built the buttons, but the signal was not
    // connected yet. Without a second request the toolbar would show List whatever mode the active
    // pane has.
    m_dualPane->syncViewModeControl();
}

// Fills each gap in the services with a shared object or one made here. Those made here are held
// by the m_own members, while m_services keeps plain pointers to them; what the caller passed in
// is not owned through these pointers. The transfer engine is the exception: m_services shares its
// ownership.
void MainWindow::fillInServices()
{
    // The pane services' defaults win even if the application services brought others, so panes
    // and window read the same settings.
    m_services.app.defaults = &m_defaults;
    // The same goes for the notification centre, but only when the pane services have one;
    // otherwise the application's stays.
    if (m_services.panes.app.notifications)
        m_services.app.notifications = m_services.panes.app.notifications;
    if (!m_services.activities)
        m_services.activities = m_services.app.activities;
    if (!m_services.undo)
        m_services.undo = &FileOperationUndoManager::shared();
    if (!m_services.itemTransfer)
        m_services.itemTransfer = std::make_shared<TransferEngine>(m_defaults, *m_services.app.log);
    if (!m_services.context.prompter) {
        m_ownPrompter = std::make_unique<WidgetPrompter>();
        m_services.context.prompter = m_ownPrompter.get();
    }
    if (!m_services.progress) {
        m_ownProgress = std::make_unique<PanelProgressPresenter>();
        m_services.progress = m_ownProgress.get();
    }
    if (!m_services.permissions) {
        m_ownPermissions = std::make_unique<WidgetPermissionsPrompter>();
        m_services.permissions = m_ownPermissions.get();
    }
    if (!m_services.clipboard) {
        m_ownClipboard = std::make_unique<SystemClipboard>();
        m_services.clipboard = m_ownClipboard.get();
    }
    if (!m_services.dropstack)
        m_services.dropstack = &DropstackManager::shared();
    if (!m_services.sounds) {
        m_ownSounds = std::make_unique<CobaltSounds>(m_defaults, *m_services.paneViews.themes,
                                                     CanberraSoundPlayer::shared());
        m_services.sounds = m_ownSounds.get();
    }
}

// Gathers plain pointers for the commands, so it has to run after fillInServices(). The transfer
// engine stays alive through the shared pointer in m_services. Some entries may still be null,
// such as desktop, for which makeDiagnosticLogCommand() falls back to the system's.
WindowContext MainWindow::commandContext()
{
    WindowContext context;
    context.prompter = m_services.context.prompter;
    context.progress = m_services.progress;
    context.defaults = &m_defaults;
    context.folderSizes = m_services.app.folderSizes;
    context.activities = m_services.activities;
    context.queue = &TransferQueue::shared();
    context.undo = m_services.undo;
    context.log = m_services.app.log;
    context.transfer = m_services.itemTransfer.get();
    context.admin = m_services.paneViews.adminMode;
    context.window = this;
    context.notifications = m_services.app.notifications;
    context.clock = m_services.app.clock;
    context.desktop = m_services.desktop;
    context.tempRoot = m_services.tempRoot;
    context.dropstack = m_services.dropstack;
    context.sounds = m_services.sounds;
    context.plugins = m_services.plugins;
    return context;
}

// Runs while the assembly is being made, before the file tools, item tools, tool windows and
// Dropstack panel exist. The callbacks therefore capture the window and read those members when
// called; capturing the pointers here would capture them too early.
WindowWidgets MainWindow::commandWidgets()
{
    WindowWidgets widgets;
    widgets.permissions = m_services.permissions;
    widgets.clipboard = m_services.clipboard;
    widgets.reveal = revealOrDefault();
    widgets.showBuiltInDiff
        = [this](const QString& left, const QString& right) { m_fileTools->showVisualDiff(left, right); };
    widgets.launchTool = m_services.launchTool;
    widgets.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    widgets.showTagsEditor = [this](const QStringList& paths) {
        m_itemTools->showTagsEditor(paths, m_assembly->commands().tags());
    };
    widgets.toggleDropstack = [this] { m_dropstackPanel->toggle(); };
    widgets.showBatchRename = [this](const QList<FileItem>& items, auto onRename) {
        m_toolWindows->showBatchRename(items, std::move(onRename));
    };
    widgets.beep = [] { QApplication::beep(); };
    widgets.takeTour = [this] { m_dualPane->startAppTour(); };
    widgets.toggleTerminal = [this] { m_dualPane->toggleTerminal(); };
    widgets.togglePreview = [this] { m_dualPane->togglePreview(); };
    widgets.focusTerminal = [this] { m_dualPane->focusTerminal(); };
    widgets.increaseTerminalFont = [this] { m_dualPane->increaseTerminalFontSize(); };
    widgets.decreaseTerminalFont = [this] { m_dualPane->decreaseTerminalFontSize(); };
    widgets.archiveLoading = new ArchiveLoadingOverlay(this);
    // widgets.beep is handed over here, so it has to be assigned above this line.
    auto* archiveCreation = new ArchiveCreationManager({&m_context, nullptr, widgets.beep},
                                                       m_services.panes.app.notifications, this);
    widgets.showCreateArchiveSheet
        = [this, archiveCreation](const QList<FileItem>& items, const QString& destination) {
              archiveCreation->createArchive(items, destination, this);
          };
    return widgets;
}

// The result can be called without a check: either the service passed in or the desktop's own way
// of showing a path.
std::function<void(const QString&)> MainWindow::revealOrDefault() const
{
    if (m_services.reveal)
        return m_services.reveal;
    return [](const QString& path) { revealInDesktop(path); };
}

DiagnosticLogCommand* MainWindow::makeDiagnosticLogCommand()
{
    DesktopOpener& desktop = m_services.desktop ? *m_services.desktop : DesktopOpener::system();
    return new DiagnosticLogCommand(
        *this, {&m_defaults, nullptr, {}, {}},
        {m_services.context.prompter,
         revealOrDefault(),
         [&desktop](const QString& folder) { desktop.openWithDefaultApp(folder); },
         {},
         this},
        this);
}

// Entries the caller set in the dialog services win; only the empty ones are filled from the pane
// services and the window's context. Works on a copy, so m_services.connectionDialogs stays as it
// was.
void MainWindow::buildConnectionLaunchers()
{
    ConnectionDialogServices connecting = m_services.connectionDialogs;
    if (!connecting.connections)
        connecting.connections = m_services.panes.connections;
    if (!connecting.context)
        connecting.context = &m_context;
    if (!connecting.makeProvider)
        connecting.makeProvider = m_services.panes.providerFactory;
    m_connections = new ConnectionLaunchers(*m_dualPane, std::move(connecting), this);
}

void MainWindow::buildSidebar()
{
    WindowSidebarServices services;
    services.app = m_services.app;
    services.shortcuts = m_services.shortcuts;
    services.sources = m_services.sidebarSources;
    services.context = &m_context;
    services.connectionStore = m_services.panes.connections;
    // Needs m_connections to be set. The guarded pointer turns a request into nothing once the
    // connector is gone.
    services.routing.connectWithConfig
        = [connector = QPointer(&m_connections->connector())](
              const QString& kind, const QMap<QString, QString>& config, std::optional<QString> password,
              std::optional<QString> nickname, std::optional<StoredCredential> credential) {
              if (connector)
                  connector->connectWithConfig(kind, config, std::move(password), std::move(nickname),
                                               std::move(credential));
          };
    KeychainConnectionStore* store = m_services.panes.connections;
    // The choice between the given store and the shared one is made at each call, so the shared
    // store is not touched while the sidebar is being built.
    services.routing.loadCredential = [store](const QUuid& id) {
        return (store ? *store : KeychainConnectionStore::shared()).loadCredential(id);
    };
    services.routing.runSavedSearch = [palettes = QPointer(m_palettes)](const SavedSearch& search) {
        if (palettes)
            palettes->showSavedSearch(search);
    };
    m_sidebar = new WindowSidebar(*m_dualPane, std::move(services), this);
}

// Needs the assembly, whose transfer does the work when items leave the panel. The pointer is
// taken once and must stay valid while the panel can call it.
void MainWindow::buildDropstackPanel()
{
    DropstackTransfer* transfer = m_assembly->commands().dropstackTransfer();
    m_dropstackPanel = new DropstackPanel(
        *m_services.dropstack, *m_services.context.prompter,
        [transfer](FileOperationType operation, const QStringList& paths, const QString& destination) {
            transfer->run(operation, paths, destination);
        },
        this);
    // Unlike the command widgets, the panel gets no default from here: without a service it keeps
    // its own behaviour.
    if (m_services.reveal)
        m_dropstackPanel->setReveal(m_services.reveal);
}

void MainWindow::connectCommands()
{
    // These commands can change the active pane's mode without a click on the toolbar, so the
    // buttons have to be set again. A click on a button does this itself, in viewModeChanged().
    connect(m_commands, &CommandRegistry::commandRan, this, [this](CommandId command) {
        switch (command) {
        case CommandId::setViewModeList:
        case CommandId::setViewModeIcon:
        case CommandId::setViewModeColumn:
        case CommandId::setViewModeColumnBrowser:
        case CommandId::restoreDefaultViewSettings: m_dualPane->syncViewModeControl(); break;
        default: break;
        }
    });
    // What the commands' validations read: the active pane, its rows, its selection and, with
    // nothing selected, the item at its cursor.
    const DualPaneController& panes = m_dualPane->controller();
    connect(&panes, &DualPaneController::activePaneSideAssigned, m_commands,
            &CommandRegistry::announceAvailabilityChange);
    connect(&panes, &DualPaneController::statusBarUpdateDue, m_commands,
            &CommandRegistry::announceAvailabilityChange);
    connect(&panes, &DualPaneController::cursorFolderInfoDue, m_commands,
            &CommandRegistry::announceAvailabilityChange);
}

WindowCommands& MainWindow::windowCommands() const
{
    return m_assembly->commands();
}

ToolEntryPoints& MainWindow::toolEntries() const
{
    return m_assembly->toolEntries();
}

FileCommands& MainWindow::fileCommands() const
{
    return m_assembly->commands().fileCommands();
}

OpeningCommands& MainWindow::openingCommands() const
{
    return m_assembly->commands().opening();
}

PasteAndDrop& MainWindow::pasteAndDrop() const
{
    return m_assembly->commands().pasteAndDrop();
}

// A hidden window stored its frame in hideEvent(), so only a visible one is left to do. It has to
// happen here: once this destructor is done, a hide no longer reaches this class's hideEvent().
MainWindow::~MainWindow()
{
    // The application may end without closing its windows first.
    if (isVisible())
        saveFrame();
}

// --- frame ---

void MainWindow::restoreFrame()
{
    // The size for a first start; a saved frame replaces it. Without one, the window is centred if
    // its autosave does not hold the name: on a free area of 1920 by 1040 starting at 0, 0 it goes
    // to x = 360, y = 170. Otherwise the position is left alone.
    resize(1200, 700);
    if (const std::optional<QByteArray> frame = m_frameAutosave->savedFrame()) {
        restoreGeometry(*frame);
        return;
    }
    if (!m_frameAutosave->holdsName()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

// Covers closing as well as the hide() in closeEvent() that keeps the application running, so both
// store the frame.
void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    saveFrame();
}

void MainWindow::saveFrame()
{
    // Minimising can bring a hide event too; the frame stored before then stays in place.
    if (!isMinimized())
        m_frameAutosave->save(saveGeometry());
}

// --- theme ---

void MainWindow::applyTheme()
{
    const std::shared_ptr<const Theme> theme = m_services.paneViews.themes->currentTheme();
    // Roles left unset follow the application palette as it changes.
    QPalette colors;
    // A theme with no preferred appearance leaves this palette empty, and setting it drops the
    // colours of the theme before.
    if (theme->preferredAppearance()) {
        // The menu bar and the toolbar stand on the theme's own background.
        const QPalette application = QApplication::palette();
        const QColor background = theme->backgroundColor();
        colors.setColor(QPalette::Window, background);
        // The text colours start from the application's palette, not the window's, so one theme's
        // adjustment does not build on the last one's. Disabled text is not adjusted.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
                colors.setColor(group, role,
                                ColorCodes::readable(application.color(group, role), background, 4.5));
        }
    }
    setPalette(colors);
}

// A retro theme has no toolbar, any other has one. Going from one kind to the other removes or
// builds it; a change between two themes that have a toolbar only renews the icons, and one
// between two retro themes does nothing here.
void MainWindow::updateToolbar()
{
    const bool retro = m_services.paneViews.themes->currentTheme()->supportsRetroEffects();
    if (retro && m_toolbar) {
        removeToolBar(m_toolbar);
        m_toolbar->deleteLater();
        // Cleared at once, though the toolbar itself goes later: the null pointers tell the other
        // methods that there are no buttons. The group is the toolbar's child and goes with it.
        m_toolbar = nullptr;
        m_viewModeGroup = nullptr;
    } else if (!retro && !m_toolbar) {
        buildToolbar();
        // New buttons start with List checked, so the active pane's mode has to be asked for.
        m_dualPane->syncViewModeControl();
    } else if (m_toolbar) {
        refreshToolbarIcons();
    }
}

// A theme change may bring another palette, which the style's pictures and
// the icon theme's symbolic icons follow.
void MainWindow::refreshToolbarIcons()
{
    for (QAction* action : m_toolbar->actions()) {
        const QVariant name = action->property(kIconNameProperty);
        // Separators and spacers are in the list as well, but lack the property that addButton()
        // sets, and are passed over.
        if (name.isValid())
            action->setIcon(themedIcon(
                {name.toString(), QStyle::StandardPixmap(action->property(kIconFallbackProperty).toInt())}));
    }
}

void MainWindow::buildToolbar()
{
    // The theme is chosen with the first list icon; the toolbar may come first.
    ListIcons::ensureIconTheme();
    m_toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("MainToolbar"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setMovable(false);

    // Sidebar, Preview and Search run through the command registry, as other ways to the same
    // command do. Back, Forward and the view modes act on the active pane directly.
    connect(addButton(m_toolbar, QStringLiteral("Sidebar"), QStringLiteral("Toggle sidebar (Ctrl+Alt+S)"),
                      {QStringLiteral("view-sidebar"), QStyle::SP_FileDialogInfoView}),
            &QAction::triggered, this, [this] { m_commands->run(CommandId::toggleSidebar); });
    addFlexibleSpace(m_toolbar);
    connect(addButton(m_toolbar, QStringLiteral("Back"), QStringLiteral("Navigate back or forward"),
                      {QStringLiteral("go-previous"), QStyle::SP_ArrowBack}),
            &QAction::triggered, this, [this] { backForwardClicked(true); });
    connect(addButton(m_toolbar, QStringLiteral("Forward"), QStringLiteral("Navigate back or forward"),
                      {QStringLiteral("go-next"), QStyle::SP_ArrowForward}),
            &QAction::triggered, this, [this] { backForwardClicked(false); });
    m_toolbar->addSeparator();

    m_viewModeGroup = new QActionGroup(m_toolbar);
    m_viewModeGroup->setExclusive(true);
    for (const ViewModeSegment& segment : kViewModeSegments) {
        const QString title = QString::fromLatin1(segment.title);
        QAction* action
            = addButton(m_toolbar, title, title, {QString::fromLatin1(segment.iconName), segment.fallback});
        action->setCheckable(true);
        // The raw value is how the button is matched to a mode later, in selectedViewMode() and
        // updateViewModeControl().
        action->setData(int(toRaw(segment.mode)));
        action->setChecked(segment.mode == ViewMode::list);
        m_viewModeGroup->addAction(action);
        // Uses triggered, which a click sends and setChecked() does not. Setting the button from
        // the pane's mode therefore does not come back here as a new choice.
        connect(action, &QAction::triggered, this, [this, mode = segment.mode] { viewModeChanged(mode); });
    }
    addFlexibleSpace(m_toolbar);
    connect(addButton(m_toolbar, QStringLiteral("Preview"),
                      QStringLiteral("Toggle preview panel (Ctrl+Alt+E)"),
                      {QStringLiteral("document-preview"), QStyle::SP_FileDialogContentsView}),
            &QAction::triggered, this, [this] { m_commands->run(CommandId::togglePreview); });
    connect(addButton(m_toolbar, QStringLiteral("Search"), QStringLiteral("Search files (Ctrl+F)"),
                      {QStringLiteral("edit-find"), QStyle::SP_FileDialogStart}),
            &QAction::triggered, this, [this] { m_commands->run(CommandId::quickSearch); });
    addToolBar(Qt::TopToolBarArea, m_toolbar);
}

// Empty while a retro theme is in use, because there are no buttons then.
std::optional<ViewMode> MainWindow::selectedViewMode() const
{
    if (!m_viewModeGroup || !m_viewModeGroup->checkedAction())
        return std::nullopt;
    return viewModeFromRaw(m_viewModeGroup->checkedAction()->data().toInt());
}

// Checking one button is enough, since the exclusive group unchecks the one before. Without a
// toolbar the request is dropped; updateToolbar() asks again when it builds one.
void MainWindow::updateViewModeControl(ViewMode mode)
{
    if (!m_viewModeGroup)
        return;
    for (QAction* action : m_viewModeGroup->actions()) {
        if (action->data().toInt() == toRaw(mode))
            action->setChecked(true);
    }
}

// addButton() makes each action a direct child of the toolbar under its own name, so deeper
// children need no search. Null for an unknown name and while there is no toolbar.
QAction* MainWindow::toolbarAction(const QString& name) const
{
    return m_toolbar ? m_toolbar->findChild<QAction*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void MainWindow::viewModeChanged(ViewMode mode)
{
    m_dualPane->activePaneManager().setViewMode(mode);
    // The button is set from the pane's mode after the change, not from the click, so it shows
    // what the pane really uses.
    m_dualPane->syncViewModeControl();
}

void MainWindow::backForwardClicked(bool back)
{
    // The pane active when the task runs, not when it was asked for.
    PaneManager& pane = m_dualPane->activePaneManager();
    if (back)
        pane.goBack();
    else
        pane.goForward();
}

// --- quitting and closing ---

QuitCheck MainWindow::quitCheck() const
{
    QuitCheck::Ask ask = m_services.askToQuit;
    if (!ask) {
        // The question may be asked after a wait, when the window could be gone; the guarded
        // pointer then gives a null parent, not a dangling one. The cast is needed only because
        // this method is const.
        QPointer<QObject> parent(const_cast<MainWindow*>(this));
        UserPrompter* prompter = m_services.context.prompter;
        ask = [prompter, parent](const QuitQuestion& question) {
            return askQuitQuestion(*prompter, parent, question);
        };
    }
    // The number of running transfers is read through a callback, so it is the number at the time
    // of the check and not at the time this object is made.
    return QuitCheck(*m_services.activities, std::move(ask),
                     {[] { return TransferQueue::shared().runningCount(); }, nullptr, {}});
}

// A further request while the question is open does nothing. The returned task is not kept: the
// coroutine starts at once and goes on by itself after its first wait.
void MainWindow::requestQuit()
{
    if (!m_quitCheckRunning)
        confirmQuit();
}

// False also when the window went while the question was open.
QCoro::Task<bool> MainWindow::passQuitCheck()
{
    // Set before the first wait, so that requestQuit() and closeEvent() do not open a second
    // question. Each way out below that still has a window must clear it again, or the window
    // could no longer ask.
    m_quitCheckRunning = true;
    QPointer<MainWindow> self(this);
    // Edits that never reached their server first: they are the user's work.
    auto uploads = m_assembly->commands().opening().remoteEdits().mayQuit();
    // A refusal here ends the check without the second question. The window may also have gone
    // during the wait, so self is tested before the member is touched.
    if (!co_await uploads || !self) {
        if (self)
            m_quitCheckRunning = false;
        co_return false;
    }
    QuitCheck check = quitCheck();
    auto asking = check.mayQuit();
    const bool mayQuit = co_await asking;
    // Nothing of this object may be used from here on if it was destroyed while the question was
    // open.
    if (!self)
        co_return false;
    m_quitCheckRunning = false;
    co_return mayQuit;
}

QCoro::Task<> MainWindow::confirmQuit()
{
    auto checking = passQuitCheck();
    // False covers a destroyed window as well, so the members below are read only while it exists.
    if (!co_await checking)
        co_return;
    // A terminate service replaces the real quit and leaves quitAllowed() unset, so later closes
    // still ask.
    if (m_services.terminate) {
        m_services.terminate();
        co_return;
    }
    // Has to come before quit(), because the close events that quitting may bring read it.
    quitAllowed() = true;
    QCoreApplication::quit();
}

// Hidden main windows do not count, such as one kept running in the background, and neither do
// dialogs or other top-level windows.
bool MainWindow::anotherMainWindowIsVisible() const
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && qobject_cast<MainWindow*>(window))
            return true;
    }
    return false;
}

// Closes at once when the answer is already known or another main window stays on screen.
// Otherwise the window is the last visible one, and it either hides, if the user wants the
// application kept running, or starts the quit check.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeConfirmed || quitAllowed() || anotherMainWindowIsVisible()) {
        event->accept();
        return;
    }
    // The check answers later, after this event is over, so the close is refused for now and
    // confirmClose() asks for a new one.
    event->ignore();
    if (m_defaults.boolForKey(keepRunningWhenWindowClosedKey)) {
        hide();
        return;
    }
    // The last window: closing it quits the application.
    if (!m_quitCheckRunning)
        confirmClose();
}

QCoro::Task<> MainWindow::confirmClose()
{
    auto checking = passQuitCheck();
    if (!co_await checking)
        co_return;
    // The new close comes back to closeEvent(), which accepts it because of this flag; without it
    // the question would be asked again.
    m_closeConfirmed = true;
    // Not from inside the close event that asked: that close is still under way.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
