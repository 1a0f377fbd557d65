/*
 * Checks the way from the main menu to the settings window and back: the command opens one
 * reusable window, and changes made on either side show on the other. The fixture builds a menu
 * over a shared defaults store, notification center, shortcut settings and theme manager, so a
 * theme picked in the menu reaches the settings popup and a key recorded in the settings reaches
 * the menu. Tests that need a main window create it themselves and install the menu into it.
 */
#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/settings/AppearanceSettingsPage.h"
#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/settings/TransfersSettingsPage.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeEditorWindow.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PreferencesCommandTest : public test::MenuFixture
{
protected:
    // Called while m_menu is being initialized, so it may use only members that already exist. It
    // hands out addresses, which is why the members have to outlive the menu.
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.app.defaults = &m_defaults;
        services.app.notifications = &m_center;
        services.shortcuts = &m_shortcuts;
        services.themes = &m_themes;
        services.context = &m_menuContext;
        return services;
    }

    // The order from here on matters: the context needs the prompter, and m_menu needs everything
    // above it. Moving m_menu up would give it pointers to objects not yet built.
    test::ScriptedPrompter m_prompter;
    WindowContext m_menuContext{.prompter = &m_prompter};
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
    ThemeManager m_themes{m_defaults, m_center};
    ActivityManager m_activities{m_clock};
    MainMenu m_menu{menuServices()};
};

TEST_F(PreferencesCommandTest, CtrlCommaOpensSettingsWithTheTransfersPage)
{
    QAction* item = m_menu.action("Preferences...");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+,"));

    m_menu.trigger(item);

    SettingsWindow* window = m_menu.settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Settings");
    ASSERT_EQ(window->tabs()->count(), 8);
    EXPECT_EQ(window->tabs()->tabText(1), "Transfers");
    // The tab title alone would not show that the right page sits behind it, so the widget's type
    // is checked as well.
    EXPECT_NE(qobject_cast<TransfersSettingsPage*>(window->tabs()->widget(1)), nullptr);
}

TEST_F(PreferencesCommandTest, ClosingHidesTheSameWindowAndTheSidebarRequestOpensItsTab)
{
    m_menu.showSettings();
    SettingsWindow* window = m_menu.settingsWindow();
    window->selectTab("shortcuts");
    window->close();
    m_menu.showSettings();
    // Closing only hides the window: the pointer is the same, and reopening without naming a tab
    // keeps the one selected last.
    EXPECT_EQ(m_menu.settingsWindow(), window);
    EXPECT_EQ(window->currentTabIdentifier(), "shortcuts");
    m_menu.showSettings("sidebar");
    EXPECT_EQ(window->currentTabIdentifier(), "sidebar");
}

TEST_F(PreferencesCommandTest, TheThemePopupFollowsThemesChosenInTheMenusAndPlusCopiesTheOneShown)
{
    m_menu.showSettings("appearance");
    AppearanceSettingsPage* page = m_menu.settingsWindow()->appearancePage();
    QComboBox* popup = page->themePopup();
    EXPECT_EQ(popup->currentData().toString(), m_themes.currentTheme()->id());

    m_menu.trigger(m_menu.action("Next Theme"));
    const QString next = m_themes.currentTheme()->id();
    // Without a theme other than "modern", the popup check that follows could pass though the
    // popup had never moved.
    ASSERT_NE(next, "modern");
    EXPECT_EQ(popup->currentData().toString(), next);
    EXPECT_EQ(popup->currentText(), m_themes.currentTheme()->name());

    m_menu.trigger(m_menu.action("Paper"));
    ASSERT_EQ(m_themes.currentTheme()->id(), "paper");
    EXPECT_EQ(popup->currentText(), "Paper");

    // Button 0 confirms and "Paper Copy" is the text typed into the prompt; it becomes the new
    // theme's name.
    m_prompter.expect("New Custom Theme", AlertAnswer::button(0, false, "Paper Copy"));
    page->findChild<QPushButton*>("+")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_themes.currentTheme()->name() == "Paper Copy"; }));
    // Finds a theme by id and gives a null pointer if there is none.
    const auto builtIn = [this](const QString& id) {
        for (const std::shared_ptr<const Theme>& theme : m_themes.availableThemes()) {
            if (theme->id() == id)
                return theme;
        }
        return std::shared_ptr<const Theme>();
    };
    const std::shared_ptr<const Theme> paper = builtIn("paper");
    // The two backgrounds must differ, or a copy of the wrong theme could pass the colour check
    // below.
    ASSERT_NE(paper->backgroundColor(), builtIn("modern")->backgroundColor());
    // A copy keeps its colours as 8-bit codes, converted as they look.
    const QColor copied = m_themes.currentTheme()->backgroundColor();
    const QColor shown = paper->backgroundColor();
    // Adds up the differences of the three channels. The limit of 3 leaves room for rounding by
    // one step in each, 1 + 1 + 1, but not for a visibly different colour.
    EXPECT_LE(std::abs(copied.red() - shown.red()) + std::abs(copied.green() - shown.green())
                  + std::abs(copied.blue() - shown.blue()),
              3)
        << copied.name().toStdString() << " from " << shown.name().toStdString();
    EXPECT_EQ(popup->currentText(), "Paper Copy");
    // The copy may have opened an editor window, which is closed so that it does not outlast the
    // test's work.
    if (page->themeEditor())
        page->themeEditor()->close();
}

TEST_F(PreferencesCommandTest, ARecordedKeyShowsInTheMenuAtOnce)
{
    MainWindowServices services = windowServices(m_themes, m_activities);
    services.shortcuts = &m_shortcuts;
    MainWindow window(services);
    m_menu.install(window);
    QAction* view = m_menu.action("View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shortcut(), QKeySequence(Qt::Key_F3));

    m_menu.showSettings("shortcuts");
    KeyboardShortcutsPage* page = m_menu.settingsWindow()->shortcutsPage();
    // The table shows the filtered actions in the same order, so an action's index in that list is
    // its row.
    page->shortcutsTableView()->selectRow(int(page->filteredActions().indexOf(KeyboardAction::viewFile)));
    page->recordButton()->click();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // sendEvent delivers the key before it returns. No event loop runs before the next check, so
    // the menu has to be updated within the same call.
    QApplication::sendEvent(m_menu.settingsWindow(), &press);

    EXPECT_EQ(view->shortcut(), QKeySequence("Ctrl+Alt+Shift+Y"));
    EXPECT_TRUE(m_defaults.contains(KeyboardShortcutSettings::customShortcutsKey));
}

TEST_F(PreferencesCommandTest, TheKeyInAWindowOpensPreferences)
{
    MainWindowServices services = windowServices(m_themes, m_activities);
    services.shortcuts = &m_shortcuts;
    MainWindow window(services);
    m_menu.install(window);
    showListed(window);
    ASSERT_NE(window.focusWidget(), nullptr);

    // The key goes to the focused widget, as real typing would, and has to find its way from there
    // to the menu's shortcut. That needs a shown window with a focus, hence the steps before.
    QTest::keyClick(window.focusWidget(), Qt::Key_Comma, Qt::ControlModifier);

    ASSERT_NE(m_menu.settingsWindow(), nullptr);
    EXPECT_TRUE(m_menu.settingsWindow()->isVisible());
}

TEST_F(PreferencesCommandTest, ASecondCommandRaisesTheSameWindow)
{
    // Runs the command through the registry instead of the menu item, and run must report that it
    // was handled.
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    SettingsWindow* first = m_menu.settingsWindow();
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    EXPECT_EQ(m_menu.settingsWindow(), first);
}

}  // namespace
