#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/ui/menu/MainMenu.h"
#include "Quillmast/ui/settings/PreferencesWindow.h"
#include "Quillmast/ui/settings/TransfersSettingsPage.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/menu/MenuFixture.h"

#include <QAction>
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

TEST_F(PreferencesCommandTest, CtrlCommaOpensTheTransfersPage)
{
    QAction* item = m_menu.action("Preferences...");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+,"));

    m_menu.trigger(item);

    PreferencesWindow* window = m_menu.preferencesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->tabs()->count(), 1);
    EXPECT_EQ(window->tabs()->tabText(0), "Transfers");
    EXPECT_NE(qobject_cast<TransfersSettingsPage*>(window->tabs()->widget(0)), nullptr);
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

    ASSERT_NE(m_menu.preferencesWindow(), nullptr);
    EXPECT_TRUE(m_menu.preferencesWindow()->isVisible());
}

TEST_F(PreferencesCommandTest, ASecondCommandRaisesTheSameWindow)
{
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    PreferencesWindow* first = m_menu.preferencesWindow();
    ASSERT_TRUE(m_menu.applicationCommands().run(CommandId::showPreferences));
    EXPECT_EQ(m_menu.preferencesWindow(), first);
}

}  // namespace
