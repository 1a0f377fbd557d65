#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/pane/PaneServices.h"
#include "Quillmast/model/pane/ViewMode.h"
#include "Quillmast/model/sidebar/SidebarSources.h"
#include "Quillmast/model/window/QuitCheck.h"
#include "Quillmast/ui/connect/ConnectionDialogServices.h"
#include "Quillmast/ui/pane/PaneViewServices.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class ActivityManager;
class ClipboardAccess;
class CommandRegistry;
class ConnectionLaunchers;
class DesktopOpener;
class DiagnosticLogCommand;
class DropstackManager;
class DropstackPanel;
class DualPaneViewController;
class FileCommands;
class FileOperationUndoManager;
class FileToolWindows;
class ItemActionTools;
class ItemTransfer;
class KeyboardShortcutSettings;
class ProgressPresenter;
class MainViewKeyboard;
class OpeningCommands;
class OperationSounds;
class PaneFileTools;
class ToolEntryPoints;
class WorkspaceManager;
class ToolWindows;
class PasteAndDrop;
class PermissionsPrompter;
class PluginManager;
class QAction;
class QActionGroup;
class QToolBar;
class TypedSequence;
class UserPrompter;
class WindowFrameAutosave;
class WindowPalettes;
class WindowSidebar;
class WindowAssembly;
class WindowCommands;
struct WindowWidgets;

// What a main window takes from the application; tests pass their own.
struct MainWindowServices
{
    // What the window shares with the others of the run; the panes'
    // defaults and notification center, where given, stand for its own.
    AppContext app = AppContext::shared();
    PaneServices panes = PaneServices::shared();
    PaneViewServices paneViews = PaneViewServices::shared();
    // The context's when null.
    ActivityManager* activities = nullptr;
    // Asks whether to stop the running operations; an alert when empty.
    QuitCheck::Ask askToQuit;
    // Ends the application once quitting is allowed; QCoreApplication::quit when empty.
    std::function<void()> terminate;
    // The shared shortcut store and typed sequence when null.
    KeyboardShortcutSettings* shortcuts = nullptr;
    TypedSequence* typedSequence = nullptr;
    // Opens a file chosen in Quick Open with its default application; the desktop's opener when empty.
    std::function<void(const QString& path)> openFile;
    // What the window's context starts from: its prompter is where the
    // window's commands ask the user, dialogs over the window when null. The
    // window builds the rest of its context itself.
    WindowContext context;
    // Where they show their progress; panels over the window when null.
    ProgressPresenter* progress = nullptr;
    // The undo and redo stacks; the shared ones when null.
    FileOperationUndoManager* undo = nullptr;
    // The copy and move of one item between any two providers, for the
    // transfers of the window; an engine over the panes' defaults when null.
    std::shared_ptr<ItemTransfer> itemTransfer;
    // The permissions dialog over the window when null.
    PermissionsPrompter* permissions = nullptr;
    // Shows a local item in the desktop's file manager; the desktop's when empty.
    std::function<void(const QString& localPath)> reveal;
    // Starts an external compare tool; a detached child when empty.
    std::function<void(const QString& program, const QStringList& arguments)> launchTool;
    // The desktop's clipboard when null.
    ClipboardAccess* clipboard = nullptr;
    // The process's drop stack when null.
    DropstackManager* dropstack = nullptr;
    // What the connection dialogs use; the panes' connection store and the
    // window's context where left out.
    ConnectionDialogServices connectionDialogs;
    // Hands files to the desktop's applications; the desktop's own when null.
    DesktopOpener* desktop = nullptr;
    // Where local copies of remote files go; the private temp root when empty.
    std::function<QString()> tempRoot;
    // Sounds at the end of copies, moves and deletes; Cobalt Commander's
    // bleeps over the window's defaults and themes when null.
    OperationSounds* sounds = nullptr;
    // The plug-ins whose commands and menu items the window offers; none when null.
    PluginManager* plugins = nullptr;
    // What the sidebar lists; the application's stores when empty.
    std::optional<SidebarSources> sidebarSources;
    // The saved workspaces; the application's store when null.
    WorkspaceManager* workspaces = nullptr;

    static MainWindowServices shared();
};

// A main window: the two panes in its body, the toolbar with the view-mode
// control, the remembered frame. The first main window of a run restores
// and stores its frame; a further one opens centred. Quitting, by F10 or by
// closing the last window, asks first while file operations run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static inline const QString keepRunningWhenWindowClosedKey
        = QStringLiteral("keepRunningWhenWindowClosed");
    static inline const QString frameAutosaveName = QStringLiteral("MainWindow");

    explicit MainWindow(MainWindowServices services = MainWindowServices::shared(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    DualPaneViewController& dualPaneController() const { return *m_dualPane; }
    // The key dispatcher and the function-key bar of the body.
    MainViewKeyboard& keyboard() const { return *m_keyboard; }
    // Quick Open, Quick Search and the keyboard cheat sheet.
    WindowPalettes& palettes() const { return *m_palettes; }
    WindowSidebar& sidebar() const { return *m_sidebar; }
    // Every file command of the window, made from its context.
    WindowCommands& windowCommands() const;
    // New folder, rename and delete, asking through the window's prompter.
    FileCommands& fileCommands() const;
    // The built-in visual diff and the Git diff of a file.
    PaneFileTools& fileTools() const { return *m_fileTools; }
    // Folder Sync, Split File and Combine Files.
    FileToolWindows& fileToolWindows() const { return *m_fileToolWindows; }
    ToolEntryPoints& toolEntries() const;
    ToolWindows& toolWindows() const { return *m_toolWindows; }
    // The connection dialogs, typed server addresses and Disconnect.
    ConnectionLaunchers& connectionLaunchers() const { return *m_connections; }
    // Opening, editing (F4) and the Git actions of the panes.
    OpeningCommands& openingCommands() const;
    // What this window's commands do, for its keys, its function keys and
    // the menu acting on it.
    CommandRegistry& commands() const { return *m_commands; }
    // What copies and moves one item for this window's transfers.
    ItemTransfer& itemTransfer() const { return *m_services.itemTransfer; }
    // Where this window's questions are asked.
    UserPrompter& prompter() const { return *m_services.context.prompter; }
    // Puts pasted and dropped items into a pane's folder.
    PasteAndDrop& pasteAndDrop() const;
    DropstackPanel& dropstackPanel() const { return *m_dropstackPanel; }

    // --- toolbar ---
    // Absent under a retro theme.
    QToolBar* toolbar() const { return m_toolbar; }
    // The mode the view-mode control shows; none without a toolbar.
    std::optional<ViewMode> selectedViewMode() const;
    // Selects the mode's segment when the control exists.
    void updateViewModeControl(ViewMode mode);
    // The toolbar action of "ViewMode" segment, "Back", "Forward", "Sidebar",
    // "Preview" or "Search"; null without a toolbar.
    QAction* toolbarAction(const QString& name) const;

    // F10: quits once the running operations may stop.
    void requestQuit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restoreFrame();
    void saveFrame();
    void applyTheme();
    void updateToolbar();
    void buildToolbar();
    void refreshToolbarIcons();
    void viewModeChanged(ViewMode mode);
    void connectCommands();
    void fillInServices();
    WindowContext commandContext();
    WindowWidgets commandWidgets();
    std::function<void(const QString&)> revealOrDefault() const;
    DiagnosticLogCommand* makeDiagnosticLogCommand();
    void buildConnectionLaunchers();
    void buildDropstackPanel();
    void buildSidebar();
    void backForwardClicked(bool back);
    bool anotherMainWindowIsVisible() const;
    QCoro::Task<bool> passQuitCheck();
    QCoro::Task<> confirmQuit();
    QCoro::Task<> confirmClose();
    QuitCheck quitCheck() const;

    MainWindowServices m_services;
    UserDefaults& m_defaults;
    DualPaneViewController* m_dualPane;
    CommandRegistry* m_commands;
    MainViewKeyboard* m_keyboard = nullptr;
    WindowPalettes* m_palettes = nullptr;
    WindowSidebar* m_sidebar = nullptr;
    std::unique_ptr<UserPrompter> m_ownPrompter;
    std::unique_ptr<ProgressPresenter> m_ownProgress;
    std::unique_ptr<PermissionsPrompter> m_ownPermissions;
    std::unique_ptr<ClipboardAccess> m_ownClipboard;
    std::unique_ptr<OperationSounds> m_ownSounds;
    PaneFileTools* m_fileTools = nullptr;
    FileToolWindows* m_fileToolWindows = nullptr;
    ToolWindows* m_toolWindows = nullptr;
    ItemActionTools* m_itemTools = nullptr;
    // What the window's commands and parts share; made once its services are filled in.
    WindowContext m_context;
    WindowAssembly* m_assembly = nullptr;
    DropstackPanel* m_dropstackPanel = nullptr;
    ConnectionLaunchers* m_connections = nullptr;
    std::unique_ptr<WindowFrameAutosave> m_frameAutosave;
    QToolBar* m_toolbar = nullptr;
    QActionGroup* m_viewModeGroup = nullptr;
    bool m_closeConfirmed = false;
    bool m_quitCheckRunning = false;
};
