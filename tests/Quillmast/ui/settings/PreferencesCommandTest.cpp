#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/settings/KeyboardShortcutsPage.h"
#include "Quillmast/ui/settings/SettingsWindow.h"
#include "Quillmast/ui/settings/TransfersSettingsPage.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QTableWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PreferencesCommandTest : public test::MenuFixture
{
protected:
    MainMenuServices menuServices()
    {
        MainMenuServices services;
        services.defaults = &m_defaults;
        services.notifications = &m_center;
        services.shortcuts = &m_shortcuts;
        services.themes = &m_themes;
        return services;
    }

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
    EXPECT_NE(qobject_cast<TransfersSettingsPage*>(window->tabs()->widget(1)), nullptr);
}

TEST_F(PreferencesCommandTest, ClosingHidesTheSameWindowAndTheSidebarRequestOpensItsTab)
{
    m_menu.showSettings();
    SettingsWindow* window = m_menu.settingsWindow();
    window->selectTab("shortcuts");
    window->close();
    m_menu.showSettings();
    EXPECT_EQ(m_menu.settingsWindow(), window);
    EXPECT_EQ(window->currentTabIdentifier(), "shortcuts");
    m_menu.showSettings("sidebar");
    EXPECT_EQ(window->currentTabIdentifier(), "sidebar");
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
    page->shortcutsTableView()->selectRow(int(page->filteredActions().indexOf(KeyboardAction::viewFile)));
    page->recordButton()->click();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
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

    QTest::keyClick(window.focusWidget(), Qt::Key_Comma, Qt::ControlModifier);

    ASSERT_NE(m_menu.settingsWindow(), nullptr);
    EXPECT_TRUE(m_menu.settingsWindow()->isVisible());
}

TEST_F(PreferencesCommandTest, ASecondCommandRaisesTheSameWindow)
{
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    SettingsWindow* first = m_menu.settingsWindow();
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    EXPECT_EQ(m_menu.settingsWindow(), first);
}

}  // namespace
