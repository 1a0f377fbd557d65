/*
 * Drives one MainMenu against real main windows and checks what its items do, show and allow. The
 * fixture owns the menu and the services it points to; openWindow makes a window, installs the
 * shared menu in it and waits for its panes to be listed. Tests then trigger actions, send keys or
 * change the active window, and read the result from the panes, the stored defaults, the themes or
 * the scripted prompter. Tests that care whether an item is enabled or checked usually call
 * validate first, since that state is refreshed on demand.
 */
#include "Quillmast/ui/menu/MainMenu.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/commands/CommandTable.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "Quillmast/model/window/SyncBrowsing.h"
#include "Quillmast/ui/alerts/FolderChooser.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/SavedConnectionDialog.h"
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"
#include "Quillmast/ui/keyboard/MainViewKeyboard.h"
#include "Quillmast/ui/menu/DesktopMenu.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The order of the members matters: later ones take references or pointers to earlier ones, and
// m_menu comes last so that it is built after, and destroyed before, everything it uses.
class MainMenuTest : public test::MenuFixture
{
protected:
    // Runs while m_menu is being initialised, so a service added here must belong to the base
    // class or be declared above m_menu.
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.shortcuts = &m_shortcuts;
        services.themes = &m_themes;
        services.context = &m_menuContext;
        services.folderAccess = &m_folderAccess;
        return services;
    }

    // A shown, active window with the menu, its panes listed at home.
    std::unique_ptr<MainWindow> openWindow()
    {
        // The window gets the same shortcut settings and themes as the menu, so a change made in a
        // test reaches both.
        MainWindowServices services = windowServices(m_themes, m_activities);
        services.shortcuts = &m_shortcuts;
        // Its own undo history: what other tests' windows did is not this window's.
        services.undo = &m_undo;
        auto window = std::make_unique<MainWindow>(services);
        // The menu goes in before the window is shown. The caller owns the window; as a local of
        // the test it is gone before the fixture's members are.
        m_menu.install(*window);
        showListed(*window);
        return window;
    }

    // Searches the items of the setGroupBy command, comparing the data they carry and not their
    // titles, so "None" would find the item that clears grouping. Gives null when no item matches.
    QAction* sortItem(const QString& represented) const
    {
        for (QAction* action : m_menu.actions(CommandId::setGroupBy)) {
            if (action->data().toString() == represented)
                return action;
        }
        return nullptr;
    }

    ActivityManager m_activities{m_clock};
    FileOperationUndoManager m_undo{m_clock};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    ThemeManager m_themes{m_defaults, m_center};
    // What the menu told, as "title: text", once told.
    QStringList messages() const
    {
        QStringList told;
        for (const Alert& alert : m_prompter.asked())
            told.append(alert.title + ": " + alert.informativeText);
        return told;
    }

    test::ScriptedPrompter m_prompter;
    // Holds the address of m_prompter, so alerts raised through the menu are answered by the
    // script and never wait for a person.
    WindowContext m_menuContext{.prompter = &m_prompter};
    QStringList m_folderAccessLines;
    // The callback writes to m_folderAccessLines, which is declared above so that it exists before
    // the first line can arrive and outlives the manager.
    SecurityScopedBookmarkManager m_folderAccess{
        m_defaults, [this](const QString& line) { m_folderAccessLines.append(line); }};
    MainMenu m_menu{menuServices()};
};

TEST_F(MainMenuTest, KeysOfWindowTogglesWorkInEveryWindowAndPaneKeysOnlyInTheirs)
{
    // An application shortcut fires whichever of the program's windows is active, which closeTab
    // needs to close a tool window in front. A window shortcut fires only while its own window is
    // active, so F5 cannot start a copy from a log or settings window.
    for (CommandId command : {CommandId::closeTab, CommandId::showPreferences, CommandId::toggleActivity,
                              CommandId::toggleLog, CommandId::toggleDebugOverlay}) {
        SCOPED_TRACE(CommandTable::info(command).menuSelector.toStdString());
        // Stops here if the command has no item, because first() on an empty list is not allowed.
        ASSERT_FALSE(m_menu.actions(command).isEmpty());
        EXPECT_EQ(m_menu.actions(command).first()->shortcutContext(), Qt::ApplicationShortcut);
    }
    for (CommandId command : {CommandId::copyToPane, CommandId::refresh})
        EXPECT_EQ(m_menu.actions(command).first()->shortcutContext(), Qt::WindowShortcut);
}

TEST_F(MainMenuTest, EachWindowShowsTheMenusOverTheSharedActions)
{
    auto first = openWindow();
    auto second = openWindow();
    QStringList titles;
    for (QAction* menu : first->menuBar()->actions())
        titles.append(menu->text());
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "View", "Go", "Tools", "Window", "Help"}));

    QAction* newTab = m_menu.action("New Tab");
    ASSERT_NE(newTab, nullptr);
    EXPECT_EQ(newTab->objectName(), "newTab");
    EXPECT_EQ(newTab->shortcut(), QKeySequence("Ctrl+T"));
    // An action lists every object it was added to, and not only menus, so just the QMenu holders
    // are counted. Two windows give two: one action sits in both File menus.
    int menus = 0;
    for (QObject* holder : newTab->associatedObjects())
        menus += qobject_cast<QMenu*>(holder) ? 1 : 0;
    EXPECT_EQ(menus, 2);

    const QList<QAction*> themes = m_menu.actions(CommandId::selectTheme);
    ASSERT_EQ(themes.size(), m_themes.availableThemes().size());
    EXPECT_EQ(themes.first()->data().toString(), m_themes.availableThemes().first()->id());
}

TEST_F(MainMenuTest, KeysFollowTheShortcutSettings)
{
    auto window = openWindow();
    QAction* view = m_menu.action("View");
    EXPECT_EQ(view->shortcut(), QKeySequence(Qt::Key_F3));
    // The expected text shows the mapping: key code 9 is V, command becomes Ctrl and option
    // becomes Alt. No call to the menu is needed, as it follows the settings by itself.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(9, ModifierFlags::command | ModifierFlags::option)},
                             KeyboardAction::viewFile);
    EXPECT_EQ(view->shortcut(), QKeySequence("Ctrl+Alt+V"));
    // The key another item already holds stays with the first one.
    m_shortcuts.setShortcuts({CustomKeyboardShortcut(17, ModifierFlags::command)}, KeyboardAction::refresh);
    EXPECT_EQ(m_menu.action("New Tab")->shortcut(), QKeySequence("Ctrl+T"));
    EXPECT_TRUE(m_menu.action("Refresh")->shortcut().isEmpty());
}

TEST_F(MainMenuTest, AnItemsKeyRunsItOnceAndAReleasedKeyRunsNothing)
{
    auto window = openWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    QWidget* focus = window->focusWidget();
    ASSERT_NE(focus, nullptr);
    // From one tab to exactly two: a third would mean the key had reached both the menu item and
    // the window's own key handling.
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(pane.tabs().size(), 2);

    // An empty list takes the key away from the action, so the same key press must leave the two
    // tabs as they are.
    m_shortcuts.setShortcuts({}, KeyboardAction::newTab);
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(pane.tabs().size(), 2);
}

TEST_F(MainMenuTest, MenusValidateAsTheyOpenAndItemsAgainAsTheyFire)
{
    auto window = openWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    // Grouping is not on offer in icon view, which gives the test an item that validation has to
    // refuse.
    pane.setViewMode(ViewMode::icon);
    QAction* kind = sortItem("Kind");
    ASSERT_NE(kind, nullptr);
    // Only one window is open, so the item's first holder is that window's Group By menu.
    QMenu* groupBy = qobject_cast<QMenu*>(kind->associatedObjects().first());
    ASSERT_NE(groupBy, nullptr);

    // Sending the signal by hand runs the validation without putting a popup on the screen.
    Q_EMIT groupBy->aboutToShow();
    EXPECT_FALSE(kind->isEnabled());
    EXPECT_TRUE(m_menu.actions(CommandId::setGroupBy).first()->isChecked());
    Q_EMIT groupBy->aboutToHide();
    // Between openings the item stays ready for its key, checked on firing.
    EXPECT_TRUE(kind->isEnabled());
    // QAction ignores trigger() on a disabled action, so the item has to be enabled here for the
    // check at firing time to be reached. That check then refuses, and the grouping stays none.
    kind->trigger();
    EXPECT_EQ(pane.groupBy(), GroupBy::none);

    pane.setViewMode(ViewMode::list);
    kind->trigger();
    EXPECT_EQ(pane.groupBy(), GroupBy::kind);

    // A missing subsystem's item is disabled at any time.
    EXPECT_FALSE(m_menu.action("Tip of the Day")->isEnabled());
}

TEST_F(MainMenuTest, CommandsActOnTheMainWindowInFrontAndNeverOnAClosedOne)
{
    auto first = openWindow();
    auto second = openWindow();
    QAction* newTab = m_menu.action("New Tab");

    // With two windows open the active one gets the command: its tabs go from one to two while the
    // other keeps one.
    QApplication::setActiveWindow(second.get());
    newTab->trigger();
    EXPECT_EQ(second->dualPaneController().activePaneManager().tabs().size(), 2);
    EXPECT_EQ(first->dualPaneController().activePaneManager().tabs().size(), 1);

    // No window is active and the second is hidden, so the command falls to the first, the one
    // still visible. The second keeps its two tabs.
    second->hide();
    QApplication::setActiveWindow(nullptr);
    newTab->trigger();
    EXPECT_EQ(first->dualPaneController().activePaneManager().tabs().size(), 2);
    EXPECT_EQ(second->dualPaneController().activePaneManager().tabs().size(), 2);

    // Destroying the window must also make the menu forget it, or the target would be a dangling
    // pointer.
    second.reset();
    EXPECT_EQ(m_menu.targetWindow(), first.get());
}

TEST_F(MainMenuTest, CloseTabClosesAnyOtherWindowInFront)
{
    auto window = openWindow();
    // A plain widget that is no main window. Close Tab closes it whole and leaves the main
    // window's single tab alone.
    QWidget tool;
    tool.show();
    QApplication::setActiveWindow(&tool);
    m_menu.action("Close Tab")->trigger();
    EXPECT_FALSE(tool.isVisible());
    EXPECT_EQ(window->dualPaneController().activePaneManager().tabs().size(), 1);

    // A second tab is added first, so closing one leaves one and the window has no reason to
    // close.
    window->dualPaneController().activePaneManager().addTab();
    QApplication::setActiveWindow(window.get());
    m_menu.action("Close Tab")->trigger();
    EXPECT_EQ(window->dualPaneController().activePaneManager().tabs().size(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainMenuTest, EditingCommandsGoToTheFocusedTextFieldElseToThePane)
{
    auto window = openWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    // The window's view is the field's parent, which places it inside the active window and leaves
    // its deletion to Qt.
    auto* field = new QLineEdit(QStringLiteral("typed text"), &window->dualPaneController());
    field->show();
    field->setFocus();
    // Focus changes arrive as events; without this the commands below could still see the file
    // list as focused.
    QCoreApplication::processEvents();
    ASSERT_EQ(window->focusWidget(), field);

    // The field takes the command and the pane's selection stays empty, which shows that it is not
    // carried out twice.
    m_menu.action("Select All")->trigger();
    EXPECT_EQ(field->selectedText(), "typed text");
    EXPECT_TRUE(pane.selectedIndices().isEmpty());
    m_menu.validate(m_menu.action("Copy"));
    EXPECT_TRUE(m_menu.action("Copy")->isEnabled());

    // Once the focus is back on the files the same item selects in the pane instead, and Copy is
    // judged by that selection.
    window->dualPaneController().leftPaneController().restoreFocusToFileView();
    QCoreApplication::processEvents();
    m_menu.action("Select All")->trigger();
    EXPECT_EQ(pane.selectedIndices().size(), 4);
    // The pane's selection goes to the clipboard.
    m_menu.validate(m_menu.action("Copy"));
    EXPECT_TRUE(m_menu.action("Copy")->isEnabled());
    // Nothing to undo in the panes yet.
    QAction* undo = m_menu.actions(CommandId::undo).first();
    // The window has its own undo history, still empty here, so the item is disabled and shows the
    // plain word with no operation named after it.
    m_menu.validate(undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo");
}

TEST_F(MainMenuTest, ViewCommandsChangeThePaneTheListAndTheTheme)
{
    auto window = openWindow();
    m_menu.action("Column Browser")->trigger();
    EXPECT_EQ(window->dualPaneController().activePaneManager().viewMode(), ViewMode::columnBrowser);
    EXPECT_EQ(window->selectedViewMode(), ViewMode::columnBrowser);

    m_menu.action("Increase List Text Size")->trigger();
    // One step up from the untouched size stores 14.
    EXPECT_EQ(m_defaults.integer("listFontSize"), 14);

    // Picks the theme by the id in the item's data, so the test does not hang on the title shown.
    for (QAction* theme : m_menu.actions(CommandId::selectTheme)) {
        if (theme->data().toString() == "paper")
            theme->trigger();
    }
    EXPECT_EQ(m_themes.currentTheme()->id(), "paper");
    // The check mark is brought up to date by validation. The first theme in the list is not
    // "paper", so it must come out unchecked.
    m_menu.validate(m_menu.actions(CommandId::selectTheme).first());
    EXPECT_FALSE(m_menu.actions(CommandId::selectTheme).first()->isChecked());
}

TEST_F(MainMenuTest, RefusalsAndUpdatesAreToldToTheUser)
{
    auto window = openWindow();
    // With a server on the right and a local folder on the left the panes are on different file
    // systems, which is what makes Sync Browsing refuse.
    showServer(window->dualPaneController().rightPaneManager());
    // The answers are scripted before the items fire, in the order the alerts will come.
    m_prompter.expect("Sync Browsing", AlertAnswer::button(0))
        .expect(MainMenu::updatesTitle, AlertAnswer::button(0));
    m_menu.action("Sync Browsing")->trigger();
    EXPECT_FALSE(window->dualPaneController().controller().isSyncBrowsingEnabled());
    m_menu.action("Check for Updates...")->trigger();
    // Alerts are shown without blocking, so the test lets events run until the script is used up.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_EQ(messages(),
              (QStringList{"Sync Browsing: " + SyncBrowsing::differentFileSystemsMessage,
                           "Check for Updates: " + MainMenu::updatesText}));
    const Alert& told = m_prompter.asked().last();
    EXPECT_EQ(told.style, AlertStyle::informational);
    EXPECT_EQ(told.buttonTitles(), QStringList{"OK"});
    // The alert belongs to the window the command acted on, not to the application at large.
    EXPECT_EQ(told.parentWindow.data(), static_cast<QObject*>(window.get()));
}

TEST_F(MainMenuTest, ItemsOfMissingSubsystemsStayDisabled)
{
    auto window = openWindow();
    // Validates before it reads the state, because between menu openings an item may stay enabled
    // just to keep its key working. Titles must match to the character: Create Archive… ends in
    // one … and not in three dots.
    const auto enabled = [this](const char* title) {
        QAction* action = m_menu.action(QString::fromUtf8(title));
        m_menu.validate(action);
        return action->isEnabled();
    };
    for (const char* title : {"Tip of the Day", "Create Archive…"})
        EXPECT_FALSE(enabled(title)) << title;
    for (const char* title : {"New Tab",
                              "Toggle Terminal",
                              "Go to Path...",
                              "Refresh",
                              "Toggle Hidden Files",
                              "Sync Browsing",
                              "Back",
                              "Home",
                              "Increase List Text Size",
                              "Check for Updates...",
                              "Quick Open...",
                              "Keyboard Shortcuts",
                              "Preferences...",
                              "Connect to SFTP Server...",
                              "Connect to FTP Server...",
                              "Folder Sync...",
                              "Connect to WebDAV...",
                              "Connect to AFP Share...",
                              "Connect to Rackspace...",
                              "Connect to SMB Share...",
                              "Connect to NFS Export...",
                              "View",
                              "Workspaces..."})
        EXPECT_TRUE(enabled(title)) << title;
}

// The menu item, its key, the dispatcher and the function-key bar all reach
// the one handler the window holds for the command, once each.
TEST_F(MainMenuTest, MenuItemKeyAndFunctionKeyRunTheWindowsOneHandlerOnceEach)
{
    auto window = openWindow();
    int viewed = 0;
    // The handler counts its calls through a reference to the local. Each route below must raise
    // the count by exactly one, so a command run by two routes at once would show.
    window->commands().add(CommandId::viewFile, [&viewed](const CommandContext&) { ++viewed; });
    QAction* view = m_menu.action("View");
    EXPECT_TRUE(view->isEnabled());

    view->trigger();
    EXPECT_EQ(viewed, 1);
    QTest::keyClick(window->dualPaneController().leftPaneController().tableView(), Qt::Key_F3);
    EXPECT_EQ(viewed, 2);
    // The bar's buttons count from zero, so index 2 is F3.
    QTest::mouseClick(window->keyboard().functionKeyBar().buttons()[2], Qt::LeftButton);
    EXPECT_EQ(viewed, 3);

    // Gone again: the item and the button are disabled, and the key does nothing.
    window->commands().remove(CommandId::viewFile);
    EXPECT_FALSE(view->isEnabled());
    EXPECT_FALSE(window->keyboard().functionKeyBar().buttons()[2]->isEnabled());
    QTest::keyClick(window->dualPaneController().leftPaneController().tableView(), Qt::Key_F3);
    EXPECT_EQ(viewed, 3);
}

// One pair of keys for the history test, run once for each pair in the list below.
struct HistoryKeys
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores only.
    const char* name;
    QKeyCombination back;
    QKeyCombination forward;
};

// GoogleTest finds this through the type's namespace and prints the name in failures; without it
// the struct would appear as raw bytes.
void PrintTo(const HistoryKeys& keys, std::ostream* os)
{
    *os << keys.name;
}

class MainMenuHistoryKeysTest : public MainMenuTest, public ::testing::WithParamInterface<HistoryKeys>
{
};

// The desktop's Alt+Left and Alt+Right do what Ctrl+[ and Ctrl+] do; the
// menu goes on showing the latter.
TEST_P(MainMenuHistoryKeysTest, GoBackAndForward)
{
    auto window = openWindow();
    PaneManager& pane = window->dualPaneController().activePaneManager();
    // Siblings, so that neither the parent nor an entered folder passes for the history.
    const QString first = pane.currentPath() + "/first";
    const QString second = pane.currentPath() + "/second";
    // From /second, back must reach /first, where a key that meant "parent" would reach the folder
    // above. From /first, forward must reach /second, where a key that entered a folder would land
    // in /first/inner.
    QDir().mkpath(first + "/inner");
    QDir().mkpath(second);
    // Each move is waited for, so the history holds the start, first and second in that order
    // before a key is sent.
    QCoro::waitFor(pane.navigate(first));
    QCoro::waitFor(pane.navigate(second));
    FileTableView* list = window->dualPaneController().leftPaneController().tableView();
    list->setFocus();

    QTest::keyClick(list, GetParam().back.key(), GetParam().back.keyboardModifiers());
    // Going back finishes after the key press returns. The test stops if it fails, since forward
    // means nothing until back has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.currentPath() == first; }));
    QTest::keyClick(list, GetParam().forward.key(), GetParam().forward.keyboardModifiers());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.currentPath() == second; }));
    EXPECT_EQ(m_menu.action("Back")->shortcut(), QKeySequence("Ctrl+["));
    EXPECT_EQ(m_menu.action("Forward")->shortcut(), QKeySequence("Ctrl+]"));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuHistoryKeysTest,
    ::testing::Values(HistoryKeys{"Brackets", QKeyCombination(Qt::ControlModifier, Qt::Key_BracketLeft),
                                  QKeyCombination(Qt::ControlModifier, Qt::Key_BracketRight)},
                      HistoryKeys{"AltArrows", QKeyCombination(Qt::AltModifier, Qt::Key_Left),
                                  QKeyCombination(Qt::AltModifier, Qt::Key_Right)}),
    [](const ::testing::TestParamInfo<HistoryKeys>& info) { return std::string(info.param.name); });

TEST_F(MainMenuTest, ApplicationCommandsRunFromAWindowsKeysThroughItsFallback)
{
    auto window = openWindow();
    const QString before = m_themes.currentTheme()->id();
    // Changing the theme is no window's own command. The window passes what it does not handle to
    // the application's commands, and true says that one of them ran.
    EXPECT_TRUE(window->commands().run(CommandId::cycleTheme));
    EXPECT_NE(m_themes.currentTheme()->id(), before);
    EXPECT_TRUE(window->commands().run(CommandId::increaseListText));
    EXPECT_EQ(m_defaults.integer("listFontSize"), 14);
}

// The menu of the window's bar whose items include the action.
DesktopMenu* menuHolding(const MainWindow& window, const QAction* action)
{
    // The search goes through the bar's whole tree, so submenus such as View Mode are found too.
    // It keeps to one window because a shared action sits in a menu of every window.
    for (DesktopMenu* menu : window.menuBar()->findChildren<DesktopMenu*>()) {
        if (menu->actions().contains(action))
            return menu;
    }
    return nullptr;
}

TEST_F(MainMenuTest, KeysReadInTheDesktopsOrder)
{
    auto window = openWindow();
    QAction* deselect = m_menu.action("Deselect All");
    ASSERT_NE(deselect, nullptr);
    DesktopMenu* edit = menuHolding(*window, deselect);
    ASSERT_NE(edit, nullptr);
    // The text after the tab is the key as the menu draws it: Qt's portable form Meta+Ctrl+A
    // becomes Ctrl+Super+A, with Meta renamed and moved behind Ctrl. A key without modifiers, such
    // as F2, stays as it is.
    EXPECT_EQ(edit->shownText(deselect), "Deselect All\tCtrl+Super+A");
    QAction* list = m_menu.action("List");
    EXPECT_EQ(menuHolding(*window, list)->shownText(list), "List\tCtrl+Super+1");
    QAction* rename = m_menu.action("Rename");
    EXPECT_EQ(menuHolding(*window, rename)->shownText(rename), "Rename\tF2");
}

TEST_F(MainMenuTest, ItemsUseTheLinuxWordsAndLeaveOutWhatHasNoMeaningHere)
{
    auto window = openWindow();
    EXPECT_NE(m_menu.action("Make Link"), nullptr);
    EXPECT_NE(m_menu.action("Maximize"), nullptr);
    // action() gives null for a title that no item has, so each of these words must be absent from
    // the whole menu.
    for (const char* foreign : {"Make Alias", "Zoom", "Bring All to Front", "iCloud Drive"})
        EXPECT_EQ(m_menu.action(QString::fromUtf8(foreign)), nullptr) << foreign;
    // Checks the text of each action under the bar, so the name Meta cannot slip in through an
    // item's title.
    for (QAction* action : window->menuBar()->findChildren<QAction*>())
        EXPECT_FALSE(action->text().contains("Meta")) << action->text().toStdString();
}

TEST_F(MainMenuTest, AboutNamesTheVersion)
{
    m_prompter.expect("About Quillmast", AlertAnswer::button(0));
    // Run straight from the application's commands with no window open, so About must not depend
    // on one.
    EXPECT_TRUE(m_menu.applicationCommands().run(CommandId::about));
    ASSERT_EQ(messages().size(), 1);
    // The version macro is joined to the text around it at compile time, so it must be a string
    // literal. The line break after it pins its end: a longer version with the same start would
    // not match.
    EXPECT_TRUE(messages().first().startsWith("About Quillmast: Quillmast " QUILLMAST_VERSION "\n"))
        << messages().first().toStdString();
    // An empty version would still match the text above, so it is ruled out separately.
    EXPECT_FALSE(QStringLiteral(QUILLMAST_VERSION).isEmpty());
}

TEST_F(MainMenuTest, TheThemeMenuListsThemesAddedWhileRunning)
{
    auto window = openWindow();
    // A copy of a built-in theme's record with another id and name, so the new theme is complete
    // and differs only in its identity.
    ThemeRecord record = BuiltInThemes::make(BuiltInThemes::modernId)->record();
    record.id = "dusk";
    record.name = "Dusk";
    // Registered after the window is open, so the items below can appear only if the menu already
    // in its bar is brought up to date.
    m_themes.registerTheme(std::make_shared<const Theme>(record));

    QAction* dusk = m_menu.action("Dusk");
    ASSERT_NE(dusk, nullptr);
    EXPECT_NE(menuHolding(*window, dusk), nullptr);
    EXPECT_EQ(dusk->data().toString(), "dusk");
    dusk->trigger();
    EXPECT_EQ(m_themes.currentTheme()->id(), "dusk");
    // Next Theme kept its place and its key.
    QAction* next = m_menu.action("Next Theme");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(menuHolding(*window, next)->actions().first(), next);
    EXPECT_EQ(next->shortcut(), QKeySequence("Ctrl+Alt+Shift+T"));
}

}  // namespace

namespace {

QWidget* visibleWindowTitled(const QString& title)
{
    // Hidden windows count as absent, so a window that is merely hidden on closing passes for
    // closed. Gives null when no visible window has the title.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}

TEST_F(MainMenuTest, OperationLogItemOpensAndClosesTheLogWindow)
{
    auto window = openWindow();
    QAction* log = m_menu.action("Operation Log");
    // The same item opens the window and closes it again, so triggering it twice must end where it
    // began.
    m_menu.trigger(log);
    EXPECT_NE(visibleWindowTitled("Operation Log"), nullptr);
    m_menu.trigger(log);
    EXPECT_EQ(visibleWindowTitled("Operation Log"), nullptr);
}

}  // namespace

namespace {

TEST_F(MainMenuTest, ToggleActivityOpensAndClosesTheActivityWindow)
{
    auto window = openWindow();
    QAction* activity = m_menu.action("Toggle Activity");
    m_menu.trigger(activity);
    EXPECT_NE(visibleWindowTitled("Activity"), nullptr);
    m_menu.trigger(activity);
    EXPECT_EQ(visibleWindowTitled("Activity"), nullptr);
}

}  // namespace

namespace {

TEST_F(MainMenuTest, DebugOverlayItemSwitchesTheOverlayAndItsSetting)
{
    auto window = openWindow();
    QAction* overlay = m_menu.action("Debug Overlay");
    m_menu.trigger(overlay);
    // The stored setting and the window are checked together after each step, since the item has
    // to keep the two in agreement.
    EXPECT_TRUE(m_defaults.boolForKey("debugOverlayEnabled"));
    EXPECT_NE(visibleWindowTitled("Debug Overlay"), nullptr);
    m_menu.trigger(overlay);
    EXPECT_FALSE(m_defaults.boolForKey("debugOverlayEnabled"));
    EXPECT_EQ(visibleWindowTitled("Debug Overlay"), nullptr);
}

// Chooses the folder in Open Folder...'s dialog; answers whether the active pane went there.
bool openFolderThroughTheMenu(MainMenu& menu, MainWindow& window, const QString& chosen)
{
    menu.action("Open Folder...")->trigger();
    // trigger() has already returned while the dialog is still open, which is why it can be looked
    // up and operated from here as a child of the window.
    auto* dialog = window.findChild<FolderChooser*>();
    EXPECT_NE(dialog, nullptr);
    if (!dialog)
        return false;
    EXPECT_TRUE(dialog->isVisible());
    PaneManager& pane = window.dualPaneController().activePaneManager();
    // Both spies are set up before the dialog is used, so a signal sent during showFolder or the
    // key press is still caught.
    QSignalSpy moved(&pane, &PaneManager::currentPathChanged);
    QSignalSpy shown(dialog, &FolderChooser::folderShown);
    dialog->showFolder(chosen);
    // wait() only notices signals that come after it starts, so it is skipped when one is already
    // recorded. Each of these waits gives up with false on a timeout.
    if (shown.isEmpty() && !shown.wait())
        return false;
    QTest::keyClick(dialog->findChild<QListWidget*>(), Qt::Key_Return, Qt::ControlModifier);
    if (moved.isEmpty() && !moved.wait())
        return false;
    // Compared in encoded form, so that names which are not valid text are matched by their bytes.
    return PathCodec::encode(pane.currentPath()) == PathCodec::encode(chosen);
}

TEST_F(MainMenuTest, OpenFolderAsksWithoutANestedLoopAndOpensTheChosenFolderInTheActivePane)
{
    auto window = openWindow();
    // The byte 0xe9 followed by a plain letter is not valid UTF-8, so the folder has a name that
    // exists on disk but not as proper text.
    const QString chosen = m_dir.mkdir(QStringLiteral("chosen ") + PathCodec::decode("\xe9t\xe9"));

    EXPECT_TRUE(openFolderThroughTheMenu(m_menu, *window, chosen));
    // JSON text cannot hold the name, so the folder is not remembered.
    EXPECT_TRUE(m_folderAccess.allBookmarkedPaths().isEmpty());
    // The folder still opens; the failure to remember it shows only as one reported line.
    EXPECT_EQ(m_folderAccessLines.size(), 1);
}

TEST_F(MainMenuTest, OpenFolderRemembersTheChosenFolder)
{
    auto window = openWindow();
    const QString chosen = m_dir.mkdir(QStringLiteral("chosen"));

    EXPECT_TRUE(openFolderThroughTheMenu(m_menu, *window, chosen));
    EXPECT_EQ(m_folderAccess.allBookmarkedPaths(), QStringList{chosen});
    // Remembering the folder stores a bookmark but leaves no access to it open.
    EXPECT_TRUE(m_folderAccess.accessedURLs().isEmpty());
}

// Each share and cloud kind's Go menu item opens its dialog as a sheet of the window.
TEST_F(MainMenuTest, EachConnectItemOfTheGoMenuOpensItsKindsDialog)
{
    using Type = StoredCredential::CredentialType;
    // Pairs each command with the credential kind its dialog is kept under and with the dialog's
    // title, which is worded differently from the menu item.
    const struct
    {
        CommandId command;
        Type type;
        const char* title;
    } items[] = {
        {CommandId::connectWebDAV, Type::webdav, "Connect to WebDAV Server"},
        {CommandId::connectSMB, Type::smb, "Connect to SMB Share"},
        {CommandId::connectAFP, Type::afp, "Connect to AFP Share"},
        {CommandId::connectNFS, Type::nfs, "Connect to NFS Export"},
        {CommandId::connectRackspace, Type::rackspace, "Connect to Rackspace Cloud Files"},
    };
    auto window = openWindow();
    for (const auto& item : items) {
        SCOPED_TRACE(item.title);
        const QList<QAction*> actions = m_menu.actions(item.command);
        ASSERT_EQ(actions.size(), 1);
        m_menu.trigger(actions.first());
        SavedConnectionDialog* dialog = window->connectionLaunchers().savedKindDialog(item.type);
        // The dialog is there as soon as the item has fired, so nothing is waited for.
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(item.title));
        EXPECT_EQ(dialog->parentWidget(), window.get());
        // Closed before the next round, so each dialog is checked with no earlier one left open
        // over the window.
        dialog->reject();
    }
}

}  // namespace
