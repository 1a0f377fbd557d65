#pragma once

#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/menu/MenuValidator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class CommandRegistry;
class KeyboardShortcutSettings;
class MainWindow;
class SettingsWindow;
class SecurityScopedBookmarkManager;
class SidebarConfiguration;
class QAction;
class QMenu;
class QWidget;
class ThemeManager;

// What the main menu takes from the application; tests pass their own.
struct MainMenuServices
{
    // The settings the menu reads and the center whose announcements it follows.
    AppContext app = AppContext::shared();
    KeyboardShortcutSettings* shortcuts = nullptr;
    ThemeManager* themes = nullptr;
    // The main window commands act on; when empty, the active main window,
    // else the first open one that has the menu.
    std::function<MainWindow*()> frontmostWindow;
    // Opens another main window; when empty, a new MainWindow that deletes
    // itself on closing, with this menu.
    std::function<void()> newWindow;
    // Quits once the running operations may stop; when empty, the window's own check.
    std::function<void()> quit;
    // Says where updates come from; when empty, a message.
    std::function<void()> checkForUpdates;
    // Where the menu tells the user something, as an alert of the window in
    // front, and where its settings window asks; the application's dialogs
    // when null.
    const WindowContext* context = nullptr;
    // The sidebar's sections; when null, a configuration of the menu's own
    // over the defaults and notification center above.
    SidebarConfiguration* sidebar = nullptr;
    // Remembers the folders Open Folder... opens; the application's shared
    // manager when null.
    SecurityScopedBookmarkManager* folderAccess = nullptr;

    // The application's shared instances.
    static MainMenuServices shared();
};

// The main menu: one shared set of actions, shown in a menu bar of every
// main window, acting on the main window in front (or the first one while
// none is). An item runs its command in that window's command registry,
// the one its keys and function keys use; the commands that need no
// window live in the menu's own registry, which every installed window
// falls back to. Keys follow the shortcut settings, refreshed on every
// "KeyboardShortcutsChanged"; two items never hold one key. Each menu
// validates its items as it opens, and an item is validated again when it
// fires, by menu or key. Items whose command no registry has stay
// disabled. The editing items go to a focused text field, else to the
// panes. GUI thread only.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    static inline const QString updatesTitle = QStringLiteral("Check for Updates");
    static inline const QString updatesText = QStringLiteral(
        "Quillmast is updated through your system's package manager. Use it to look for a newer version.");

    explicit MainMenu(MainMenuServices services = MainMenuServices::shared(), QObject* parent = nullptr);
    ~MainMenu() override;

    // Gives the window a menu bar over the shared actions and shows the
    // window's refusals to the user.
    void install(MainWindow& window);

    const QList<MenuEntry>& layout() const { return m_layout; }
    // The action of the first item, depth first, with that title; null when none.
    QAction* action(const QString& title) const;
    // Every action of the command, in menu order.
    QList<QAction*> actions(CommandId command) const;
    const MenuEntry* entry(QAction* action) const { return m_entries.value(action); }

    MainWindow* targetWindow() const;
    // The Settings window once it has been opened; null before.
    SettingsWindow* settingsWindow() const;
    // Shows the Settings window in front, on the tab of that identifier
    // when one is given, else on the tab it showed last.
    void showSettings(const QString& tabIdentifier = {});
    // The commands that need no window.
    CommandRegistry& applicationCommands() const { return *m_commands; }

    // Hands the keys out anew from the shortcut settings.
    void refreshMenuShortcuts();
    // Sets enabled state, check mark and tooltip as the menu's opening does.
    void validate(QAction* action);
    // What the item fires: validated first, nothing when disabled.
    void trigger(QAction* action);

private:
    void registerApplicationCommands();
    void registerWindowArrangement();
    void createActions(const QList<MenuEntry>& entries);
    bool isBuilt(CommandId command) const;
    void refreshAvailability();
    CommandRegistry& commandsOf(MainWindow* window) const;
    void reloadListsAfterSizeBars(CommandId command);
    QMenu* buildMenu(const MenuEntry& menu, QWidget* parent);
    void fillMenu(QMenu* built, const MenuEntry& menu);
    void rebuildThemeMenu();
    void validateMenu(QMenu* menu);
    void releaseMenu(QMenu* menu);
    MenuItemState stateOf(const MenuEntry& entry) const;
    MenuItemState editingState(CommandId command, MainWindow* window) const;
    void perform(const MenuEntry& entry);
    bool performEditing(CommandId command, MainWindow* window);
    bool closeOtherWindow();
    void openFolder();
    void openNewWindow();
    void inform(QWidget* parent, const QString& title, const QString& text) const;
    QString currentThemeId() const;

    MainMenuServices m_services;
    // The given context, asking through the application's dialogs where it has no prompter.
    WindowContext m_context;
    MenuValidator m_validator;
    CommandRegistry* m_commands;
    QList<MenuEntry> m_layout;
    // The Theme submenus of the windows' menu bars, refilled as themes come and go.
    QList<QPointer<QMenu>> m_themeMenus;
    QHash<QAction*, const MenuEntry*> m_entries;
    // In menu order.
    QList<QAction*> m_actionList;
    QList<QPointer<MainWindow>> m_windows;
    QSet<QMenu*> m_openMenus;
    // Made on first use and kept: closing only hides it.
    QPointer<SettingsWindow> m_settings;
    std::unique_ptr<SidebarConfiguration> m_ownSidebar;
};
