/*
 * Builds the menu bars of all main windows from one layout and runs what the user picks. Each
 * command entry in m_layout has one QAction, owned here and shared by every window's bar, and
 * m_entries leads from the action back to its entry. A triggered action is validated against the
 * target window and then goes to a text field, the panes or a command registry. Between openings
 * the actions stay enabled so that their keys keep working; an open menu shows the exact state.
 */
#include "Quillmast/ui/menu/MainMenu.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/AppContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/dispatch/ResponderActions.h"
#include "Quillmast/model/menu/MenuKeyEquivalents.h"
#include "Quillmast/model/panecommands/ListAppearanceCommands.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/tools/HelpCommands.h"
#include "Quillmast/model/tools/LocalFolderOpening.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/alerts/FolderChooser.h"
#include "Quillmast/ui/alerts/WidgetPrompter.h"
#include "Quillmast/ui/clipboard/SystemClipboard.h"
#include "Quillmast/ui/feedback/FeedbackWindows.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/menu/DesktopMenu.h"
#include "Quillmast/ui/menu/TextEditing.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// Used to find the theme entry in the layout. If no entry has this title, no menu is recorded for
// refilling and rebuildThemeMenu() returns at once.
const QString themeMenuTitle = QStringLiteral("Theme");

QList<ThemeChoice> themeChoices(const ThemeManager& themes)
{
    QList<ThemeChoice> choices;
    for (const std::shared_ptr<const Theme>& theme : themes.availableThemes())
        choices.append({theme->id(), theme->name()});
    return choices;
}

// None for any other command, Select All included; editingState() and performEditing() treat that
// as "the panes have no edit action for this".
std::optional<EditAction> paneEditAction(CommandId command)
{
    switch (command) {
    case CommandId::undo: return EditAction::undo;
    case CommandId::redo: return EditAction::redo;
    case CommandId::cutToClipboard: return EditAction::cut;
    case CommandId::copyToClipboard: return EditAction::copy;
    case CommandId::pasteFromClipboard: return EditAction::paste;
    default: return std::nullopt;
    }
}

// Call it for Undo and Redo only, as anything but Undo yields "Redo".
QString plainTitle(CommandId command)
{
    return command == CommandId::undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
}

// Their keys work wherever the application has focus: the windows they
// open take the focus, and their key must close them again from there.
// Close Tab closes a tab in a main window and closes any other window.
bool keyWorksInAnyWindow(CommandId command)
{
    switch (command) {
    case CommandId::closeTab:
    case CommandId::showPreferences:
    case CommandId::toggleActivity:
    case CommandId::toggleLog:
    case CommandId::toggleDebugOverlay: return true;
    default: return false;
    }
}

DualPaneController* panesOf(MainWindow* window)
{
    return window ? &window->dualPaneController().controller() : nullptr;
}

// Not waited for: the answer changes nothing, and the prompter outlives the menu.
QCoro::Task<> tell(UserPrompter& prompter, Alert alert)
{
    auto asking = prompter.ask(std::move(alert));
    co_await asking;
}

}  // namespace

MainMenuServices MainMenuServices::shared()
{
    MainMenuServices services;
    services.shortcuts = &KeyboardShortcutSettings::shared();
    services.themes = &ThemeManager::shared();
    services.sidebar = &SidebarConfiguration::shared();
    return services;
}

// The order matters: the prompter is filled in before m_context is handed to the help commands,
// and the commands are registered before the actions are created, since createActions() enables an
// item only if its command is built.
MainMenu::MainMenu(MainMenuServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_context(m_services.context ? *m_services.context : WindowContext())
    , m_validator(*m_services.app.defaults)
    , m_commands(new CommandRegistry(this))
    , m_layout(MainMenuLayout::menus(themeChoices(*m_services.themes)))
{
    if (!m_context.prompter)
        m_context.prompter = &WidgetPrompter::shared();
    registerApplicationCommands();
    createActions(m_layout);
    refreshMenuShortcuts();
    m_services.app.notifications->addObserver(this, KeyboardShortcutSettings::shortcutsChanged, nullptr,
                                              [this](const Notification&) { refreshMenuShortcuts(); });
    connect(m_services.themes, &ThemeManager::availableThemesChanged, this, &MainMenu::rebuildThemeMenu);
}

MainMenu::~MainMenu()
{
    // The settings window has no parent and holds pointers to m_context and perhaps m_ownSidebar,
    // so it has to go before those members do.
    delete m_settings;
}

// --- the commands that need no window ---

void MainMenu::registerApplicationCommands()
{
    CommandRegistry& commands = *m_commands;
    commands.add(CommandId::about, [this](const CommandContext&) {
        inform(targetWindow(), QStringLiteral("About Quillmast"),
               QStringLiteral("Quillmast " QUILLMAST_VERSION "\nA keyboard-driven dual-pane file manager."));
    });
    commands.add(CommandId::checkForUpdates, [this](const CommandContext&) {
        if (m_services.checkForUpdates)
            m_services.checkForUpdates();
        else
            inform(targetWindow(), updatesTitle, updatesText);
    });
    // Without a quit service the target window is asked to quit; with neither, nothing happens.
    commands.add(CommandId::terminate, [this](const CommandContext&) {
        if (m_services.quit)
            m_services.quit();
        else if (MainWindow* window = targetWindow())
            window->requestQuit();
    });
    commands.add(CommandId::newWindow, [this](const CommandContext&) { openNewWindow(); });
    commands.add(CommandId::showPreferences, [this](const CommandContext&) { showSettings(); });
    commands.add(CommandId::openFolder, [this](const CommandContext&) { openFolder(); });
    commands.add(CommandId::cycleTheme, [this](const CommandContext&) { m_services.themes->cycleTheme(); });
    // The argument is the entry's representedObject, which perform() passes along.
    commands.add(CommandId::selectTheme,
                 [this](const CommandContext& context) { m_services.themes->setTheme(context.argument); });
    ListAppearanceCommands::registerOn(commands, *m_services.app.defaults, *m_services.app.notifications);
    auto* feedback = new FeedbackWindows(
        ActivityManager::shared(), OperationHistoryManager::shared(), *m_services.app.defaults,
        [this]() -> QWidget* { return targetWindow(); }, this);
    feedback->registerOn(commands);
    // Static, so the pointer given to the help commands stays valid for as long as they exist.
    static SystemClipboard systemClipboard;
    auto* help = new HelpCommands({m_services.app, &m_context, &systemClipboard,
                                   [](const QUrl& address) { QDesktopServices::openUrl(address); }},
                                  this);
    help->registerOn(commands);
    connect(m_commands, &CommandRegistry::commandRan, this, &MainMenu::reloadListsAfterSizeBars);
    registerWindowArrangement();
}

void MainMenu::registerWindowArrangement()
{
    CommandRegistry& commands = *m_commands;
    // The three commands below use targetWindow() without a null check and rely on this condition.
    const auto hasWindow = [this](const CommandContext&) { return targetWindow() != nullptr; };
    commands.add(
        CommandId::miniaturize, [this](const CommandContext&) { targetWindow()->showMinimized(); },
        hasWindow);
    commands.add(
        CommandId::zoom,
        [this](const CommandContext&) {
            MainWindow* window = targetWindow();
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        },
        hasWindow);
    commands.add(
        CommandId::arrangeInFront,
        [this](const CommandContext&) {
            MainWindow* window = targetWindow();
            // Raises the visible windows in the order they were installed and the target last.
            // With A, B and C and A as the target, the result from the top is A, C, B.
            for (const QPointer<MainWindow>& shown : std::as_const(m_windows)) {
                if (shown && shown->isVisible())
                    shown->raise();
            }
            window->raise();
            window->activateWindow();
        },
        hasWindow);
}

void MainMenu::reloadListsAfterSizeBars(CommandId command)
{
    if (command != CommandId::toggleSizeBars)
        return;
    // The setting is the application's: every window shows it at once.
    for (const QPointer<MainWindow>& shown : std::as_const(m_windows)) {
        if (shown) {
            shown->dualPaneController().leftPaneController().reloadTableView();
            shown->dualPaneController().rightPaneController().reloadTableView();
        }
    }
}

// --- building ---

void MainMenu::createActions(const QList<MenuEntry>& entries)
{
    // Only entries that carry a command get an action; submenus are walked through and separators
    // skipped, so entry.command is set wherever it is read below.
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            createActions(entry.children);
            continue;
        }
        if (entry.isSeparator())
            continue;
        auto* action = new QAction(entry.title, this);
        action->setObjectName(CommandTable::info(*entry.command).menuSelector);
        action->setData(entry.representedObject);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.initiallyChecked);
        // Says only that the command exists somewhere. Whether it can run now is judged when the
        // menu opens or the action fires.
        action->setEnabled(isBuilt(*entry.command));
        if (keyWorksInAnyWindow(*entry.command))
            action->setShortcutContext(Qt::ApplicationShortcut);
        connect(action, &QAction::triggered, this, [this, action] { trigger(action); });
        // The map keeps the entry's address, not a copy. Entries must therefore stay where they
        // are in m_layout, or their actions must be removed first, as rebuildThemeMenu() does.
        m_entries.insert(action, &entry);
        m_actionList.append(action);
    }
}

void MainMenu::install(MainWindow& window)
{
    // The window owns the bar and its menus, while the actions in them belong to this object and
    // outlive the window.
    auto* bar = new QMenuBar(&window);
    for (const MenuEntry& menu : m_layout)
        bar->addMenu(buildMenu(menu, bar));
    window.setMenuBar(bar);
    // Appended before refreshAvailability(), which searches m_windows for commands that only a
    // window has. The QPointer turns null when the window is deleted, so readers of the list check
    // for that.
    m_windows.append(&window);
    window.commands().setFallback(m_commands);
    connect(&window.commands(), &CommandRegistry::availabilityChanged, this, &MainMenu::refreshAvailability);
    refreshAvailability();
    // The message is dropped if the window has gone by the time the signal arrives.
    QPointer<MainWindow> shown(&window);
    connect(&window.dualPaneController().controller(), &DualPaneController::commandRefused, this,
            [this, shown](const QString& title, const QString& text) {
                if (shown)
                    inform(shown, title, text);
            });
}

QMenu* MainMenu::buildMenu(const MenuEntry& menu, QWidget* parent)
{
    auto* built = new DesktopMenu(menu.title, parent);
    // QMenu shows no tool tips unless told to, and validate() sets them.
    built->setToolTipsVisible(true);
    fillMenu(built, menu);
    // Compared by address, so only this layout's own theme entry matches. Each installed window
    // adds one menu to m_themeMenus.
    if (&menu == MainMenuLayout::find(m_layout, themeMenuTitle))
        m_themeMenus.append(built);
    // An open menu is kept in m_openMenus so that refreshAvailability() can validate it again
    // while it shows.
    connect(built, &QMenu::aboutToShow, this, [this, built] {
        m_openMenus.insert(built);
        validateMenu(built);
    });
    connect(built, &QMenu::aboutToHide, this, [this, built] {
        m_openMenus.remove(built);
        releaseMenu(built);
    });
    // A window may close with its menu open.
    connect(built, &QObject::destroyed, this, [this, built] { m_openMenus.remove(built); });
    return built;
}

// The actions must exist already: they are found by the entry's address, so createActions() has to
// run first.
void MainMenu::fillMenu(QMenu* built, const MenuEntry& menu)
{
    for (const MenuEntry& child : menu.children) {
        if (child.isSeparator())
            built->addSeparator();
        else if (child.isSubmenu())
            built->addMenu(buildMenu(child, built));
        else
            built->addAction(m_entries.key(&child));
    }
}

// The themes folder and the user's own themes change the list while the
// application runs; the menu lists what exists now.
void MainMenu::rebuildThemeMenu()
{
    // The layout is this object's own; find answers const entries only.
    auto* entry = const_cast<MenuEntry*>(MainMenuLayout::find(m_layout, themeMenuTitle));
    if (!entry)
        return;
    // The old actions go first, because replacing the children below can free the entries that
    // m_entries points to. Deleting an action also takes it out of every menu that shows it.
    for (const MenuEntry& child : std::as_const(entry->children)) {
        if (QAction* action = m_entries.key(&child)) {
            m_entries.remove(action);
            m_actionList.removeOne(action);
            delete action;
        }
    }
    const QList<MenuEntry> fresh = MainMenuLayout::menus(themeChoices(*m_services.themes));
    // The copied list shares its storage with the fresh layout and keeps it once that is gone, so
    // the addresses createActions() records stay valid.
    entry->children = MainMenuLayout::find(fresh, themeMenuTitle)->children;
    createActions(entry->children);
    // Drops the menus of closed windows, so the loop below can use each pointer unchecked.
    m_themeMenus.removeAll(nullptr);
    for (const QPointer<QMenu>& menu : std::as_const(m_themeMenus)) {
        menu->clear();
        fillMenu(menu, *entry);
    }
    // The new actions have no keys yet, and a theme menu that is open needs its items validated.
    refreshMenuShortcuts();
    refreshAvailability();
}

QAction* MainMenu::action(const QString& title) const
{
    const MenuEntry* found = MainMenuLayout::find(m_layout, title);
    return found ? m_entries.key(found) : nullptr;
}

// Several entries may share a command. The result follows the order of creation, so rebuilt theme
// items come after all others.
QList<QAction*> MainMenu::actions(CommandId command) const
{
    QList<QAction*> found;
    for (QAction* action : m_actionList) {
        if (m_entries.value(action)->command == command)
            found.append(action);
    }
    return found;
}

// --- keys ---

void MainMenu::refreshMenuShortcuts()
{
    const QList<const MenuEntry*> order = MainMenuLayout::keyOrder(m_layout);
    const QHash<const MenuEntry*, QKeyCombination> keys
        = MenuKeyEquivalents::assign(order, *m_services.shortcuts);
    // Worked out from the first keys, so it has to follow their assignment.
    const QHash<const MenuEntry*, QList<QKeyCombination>> extras
        = MenuKeyEquivalents::assignExtras(order, keys);
    for (QAction* action : std::as_const(m_actionList)) {
        const MenuEntry* entry = m_entries.value(action);
        // The menu shows the first key only.
        QList<QKeySequence> sequences;
        if (const auto key = keys.constFind(entry); key != keys.cend())
            sequences.append(QKeySequence(*key));
        for (const QKeyCombination& extra : extras.value(entry))
            sequences.append(QKeySequence(extra));
        // An entry without a key gets an empty list, which clears whatever key it had before.
        action->setShortcuts(sequences);
    }
}

// --- validation ---

MainWindow* MainMenu::targetWindow() const
{
    // When the service is set its answer is final, even null. Otherwise the active main window
    // counts, and if something else is active, such as the settings window, the first visible main
    // window in order of installation. Callers must expect null.
    if (m_services.frontmostWindow)
        return m_services.frontmostWindow();
    if (auto* active = qobject_cast<MainWindow*>(QApplication::activeWindow()))
        return active;
    for (const QPointer<MainWindow>& window : m_windows) {
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

void MainMenu::validateMenu(QMenu* menu)
{
    // Separators and submenu items have no entry, and validate() needs one.
    for (QAction* action : menu->actions()) {
        if (m_entries.contains(action))
            validate(action);
    }
}

void MainMenu::releaseMenu(QMenu* menu)
{
    // A disabled action takes no key: between openings every item whose
    // command exists stays enabled, and its key is validated when it fires.
    for (QAction* action : menu->actions()) {
        if (const MenuEntry* entry = m_entries.value(action))
            action->setEnabled(isBuilt(*entry->command));
    }
}

void MainMenu::refreshAvailability()
{
    // The broad state is set on every action first; the menus that are open then get the exact
    // one.
    for (QAction* action : std::as_const(m_actionList))
        action->setEnabled(isBuilt(*m_entries.value(action)->command));
    // An open menu keeps showing what its items may do now.
    for (QMenu* menu : std::as_const(m_openMenus))
        validateMenu(menu);
}

bool MainMenu::isBuilt(CommandId command) const
{
    // A focused text field takes the editing commands whatever the panes can do.
    if (TextEditing::isEditingCommand(command) || m_commands->isBuilt(command))
        return true;
    // One window that has the command is enough, since the actions are shared by all of them. The
    // target window is asked only in stateOf().
    return std::any_of(m_windows.cbegin(), m_windows.cend(), [command](const QPointer<MainWindow>& window) {
        return window && window->commands().isBuilt(command);
    });
}

CommandRegistry& MainMenu::commandsOf(MainWindow* window) const
{
    // Without a window only the application's own commands can be reached.
    return window ? window->commands() : *m_commands;
}

void MainMenu::validate(QAction* action)
{
    const MenuItemState state = stateOf(*m_entries.value(action));
    action->setEnabled(state.enabled);
    // A part of the state that is not set leaves the action as it was, so text from an earlier
    // validation remains until another replaces it.
    if (state.checked)
        action->setChecked(*state.checked);
    if (state.toolTip)
        action->setToolTip(*state.toolTip);
    if (state.title)
        action->setText(*state.title);
}

MenuItemState MainMenu::stateOf(const MenuEntry& entry) const
{
    MainWindow* window = targetWindow();
    if (TextEditing::isEditingCommand(*entry.command))
        return editingState(*entry.command, window);
    return m_validator.validate(entry, panesOf(window), currentThemeId(), commandsOf(window));
}

// Asks in the order in which performEditing() acts: the focused field first, then the panes. The
// two must agree, or an item would be enabled for one target and run on another.
MenuItemState MainMenu::editingState(CommandId command, MainWindow* window) const
{
    MenuItemState state;
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    const std::optional<EditAction> paneAction = paneEditAction(command);
    // No value means the focus is not for text editing and the panes are asked; false means that a
    // field has the focus but cannot do it now.
    if (const std::optional<bool> inField = TextEditing::canPerform(focus, command)) {
        state.enabled = *inField;
        // Replaces a title the panes may have set earlier on the shared action.
        if (command == CommandId::undo || command == CommandId::redo)
            state.title = plainTitle(command);
        return state;
    }
    if (!paneAction) {
        // Select All of the panes.
        state.enabled = window != nullptr;
        return state;
    }
    if (!window) {
        state.enabled = false;
        return state;
    }
    const EditActionState pane = window->keyboard().responderActions().validate(*paneAction);
    state.enabled = pane.enabled;
    if (!pane.title.isEmpty())
        state.title = pane.title;
    return state;
}

QString MainMenu::currentThemeId() const
{
    return m_services.themes->currentTheme()->id();
}

// --- commands ---

void MainMenu::trigger(QAction* action)
{
    const MenuEntry* entry = m_entries.value(action);
    // Checked again here, because an action that is enabled between openings can fire from its key
    // when its command cannot run.
    if (!entry || !stateOf(*entry).enabled)
        return;
    perform(*entry);
}

void MainMenu::perform(const MenuEntry& entry)
{
    const CommandId command = *entry.command;
    MainWindow* window = targetWindow();
    // Select All outside a text field is not handled by performEditing() and goes on to the
    // registry.
    if (TextEditing::isEditingCommand(command) && performEditing(command, window))
        return;
    // Asked before the registry, since targetWindow() can name a main window behind the active
    // one, whose tab would be closed instead.
    if (command == CommandId::closeTab && closeOtherWindow())
        return;
    commandsOf(window).run(command, {entry.representedObject});
}

bool MainMenu::performEditing(CommandId command, MainWindow* window)
{
    QWidget* focus = window ? window->focusWidget() : QApplication::focusWidget();
    if (TextEditing::perform(focus, command))
        return true;
    const std::optional<EditAction> paneAction = paneEditAction(command);
    if (!paneAction)
        return false;
    if (window)
        window->keyboard().responderActions().perform(*paneAction);
    // Reports the command as handled even without a window, so perform() does not send it to the
    // registry as well.
    return true;
}

bool MainMenu::closeOtherWindow()
{
    QWidget* active = QApplication::activeWindow();
    // False when a main window is active, or none at all; Close Tab then runs as an ordinary
    // command.
    if (!active || qobject_cast<MainWindow*>(active))
        return false;
    active->close();
    return true;
}

void MainMenu::openFolder()
{
    auto* dialog = new FolderChooser(QStringLiteral("Choose a folder to open"), QStringLiteral("Open"),
                                     AppPaths::homeDir(), targetWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window in front when the folder is chosen receives it; the one
    // that was in front when the dialog opened may have gone meanwhile.
    QObject::connect(dialog, &FolderChooser::folderChosen, this, [this](const QString& folder) {
        (m_services.folderAccess ? *m_services.folderAccess : SecurityScopedBookmarkManager::shared())
            .createBookmark(folder);
        // The bookmark is made even if no main window is left to show the folder.
        if (MainWindow* target = targetWindow())
            openLocalFolder(target->dualPaneController().activePaneManager(), folder);
    });
    // Returns at once; the choice arrives later through folderChosen.
    dialog->open();
}

void MainMenu::openNewWindow()
{
    if (m_services.newWindow) {
        m_services.newWindow();
        return;
    }
    // The window deletes itself on close, which clears its entry in m_windows.
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    install(*window);
    window->show();
}

// The parent may be null, as several callers pass targetWindow() unchecked.
void MainMenu::inform(QWidget* parent, const QString& title, const QString& text) const
{
    tell(*m_context.prompter, Alert::message(AlertStyle::informational, title, text, parent));
}

SettingsWindow* MainMenu::settingsWindow() const
{
    return m_settings;
}

void MainMenu::showSettings(const QString& tabIdentifier)
{
    // Created on first use and kept for later calls. Without a sidebar service, this object makes
    // its own configuration and holds it in m_ownSidebar, so the pointer given to the window stays
    // valid.
    if (!m_settings) {
        if (!m_services.sidebar) {
            m_ownSidebar = std::make_unique<SidebarConfiguration>(*m_services.app.defaults,
                                                                  *m_services.app.notifications);
            m_services.sidebar = m_ownSidebar.get();
        }
        SettingsWindowServices services;
        services.app = m_services.app;
        services.shortcuts = m_services.shortcuts;
        services.sidebar = m_services.sidebar;
        services.context = &m_context;
        services.themes = m_services.themes;
        m_settings = new SettingsWindow(std::move(services));
    }
    if (tabIdentifier.isEmpty()) {
        m_settings->show();
        m_settings->raise();
        m_settings->activateWindow();
    } else {
        m_settings->show(tabIdentifier);
    }
}
