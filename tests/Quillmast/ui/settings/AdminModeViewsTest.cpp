/*
 * Drives a function key bar, a pane border and a status view against a real AdminModeManager whose
 * socket path and pkexec lie in a temporary folder. A test writes the pkexec script first, then
 * turns the switch or clicks the install button, waits on the event loop for the asynchronous
 * work, and reads the widget. Settings and notifications are shared between manager and widgets,
 * so what one stores or posts can reach the other.
 */
#include "Quillmast/model/admin/AdminAuditLog.h"
#include "Quillmast/model/admin/AdminModeManager.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/keyboard/FunctionKeyBar.h"
#include "Quillmast/ui/pane/PaneBorderView.h"
#include "Quillmast/ui/settings/AdminModeStatusView.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/admin/MemoryKeychain.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A manager with no helper installed and a pkexec stand-in that exits as told.
class AdminModeViewsTest : public ::testing::Test
{
protected:
    // Call this before the action that may start pkexec. The script appends to the file "ran" and
    // then exits with code: pkexecExits(126) ends it with "exit 126". Without the chmod it could
    // not be executed.
    void pkexecExits(int code)
    {
        const QString script = m_dir.file(
            QStringLiteral("pkexec"),
            QStringLiteral("#!/bin/sh\necho ran >> '%1'\nexit %2\n").arg(m_dir(QStringLiteral("ran"))).arg(code).toUtf8());
        ::chmod(QFile::encodeName(script).constData(), 0755);
    }
    // The marker is not removed between runs, so this tells that pkexec ran at least once, not how
    // often.
    bool pkexecRan() const { return QFile::exists(m_dir(QStringLiteral("ran"))); }
    void turnSwitch(bool on)
    {
        bool ended = false;
        // Everything is passed as a parameter because the closure is a temporary: captures would
        // be gone when the suspended coroutine resumes.
        auto turning = [](AdminModeManager& manager, bool on, bool& ended) -> QCoro::Task<> {
            co_await manager.setAlwaysUseAdmin(on);
            ended = true;
        }(m_manager, on, ended);
        ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 30000));
    }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    test::MemoryKeychain m_keychain;
    AdminAuditLog m_audit{m_dir(QStringLiteral("admin.log")), m_keychain};
    // Holds pointers to the defaults, the center and the audit log, so it is declared after them
    // and destroyed before them.
    AdminModeManager m_manager{{{&m_defaults, &m_center}, &m_audit,
                                {m_dir(QStringLiteral("none.sock")), m_dir(QStringLiteral("pkexec")),
                                 QStringLiteral("/usr/libexec/quillmast/quillmast-helper"),
                                 QStringLiteral("/usr/bin/quillmast")}}};
    test::ScriptedPrompter m_prompter;
};

TEST_F(AdminModeViewsTest, TheFunctionKeyBarShowsAdminWhileTheSwitchIsOn)
{
    pkexecExits(0);
    ThemeManager themes(m_defaults, m_center);
    FunctionKeyBar bar(themes);
    bar.resize(900, 22);
    // isVisible() is false for a child of an unshown window, so the bar has to be shown for the
    // indicator checks to mean anything.
    bar.show();
    bar.followAdminMode(m_center, m_manager);
    EXPECT_FALSE(bar.adminIndicator()->isVisible());

    // No further wait follows: the indicator has to be right by the time turnSwitch returns.
    turnSwitch(true);
    EXPECT_TRUE(bar.adminIndicator()->isVisible());
    EXPECT_EQ(bar.adminIndicator()->text(), QStringLiteral(" ADMIN "));
    EXPECT_TRUE(bar.adminIndicator()->styleSheet().contains(QStringLiteral("color: white")));
    turnSwitch(false);
    EXPECT_FALSE(bar.adminIndicator()->isVisible());
}

TEST_F(AdminModeViewsTest, InAdminModeTheActivePanesBorderOrFrameIsOrange)
{
    const ListViewSettings settings(m_defaults);
    // Gives orange a different user colour to win over.
    m_defaults.set(QStringLiteral("activePaneBorderColor"), QStringLiteral("#00ff00"));
    const QColor orange = systemColor(SystemColor::systemOrange);
    PaneBorderView border;
    const std::shared_ptr<const Theme> plain = BuiltInThemes::make(BuiltInThemes::modernId);
    border.showActivity(true, false, *plain, settings, true);
    EXPECT_EQ(border.borderColor(), orange);
    border.showActivity(true, false, *plain, settings, false);
    EXPECT_NE(border.borderColor(), orange);

    // Themes with frame lines mark the active pane on the frame; those with a line count below 1
    // have none to colour.
    for (const std::shared_ptr<const Theme>& theme : BuiltInThemes::all()) {
        if (theme->paneFrameLineCount() < 1)
            continue;
        border.showActivity(true, false, *theme, settings, true);
        EXPECT_EQ(border.frameColor(), orange) << theme->id().toStdString();
        border.showActivity(false, false, *theme, settings, true);
        // Compares rgb() because QColor's own comparison also counts alpha and colour spec, so a
        // visibly orange frame could pass as different.
        EXPECT_NE(border.frameColor()->rgb(), orange.rgb());
    }
}

TEST_F(AdminModeViewsTest, TheStatusViewInstallsAndTurnsGreen)
{
    pkexecExits(0);
    AdminModeStatusView view(m_manager, m_prompter);
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Privileged helper not installed"));
    // The view is not shown, so isVisible() would be false either way; isHidden() tells whether
    // the button itself was hidden.
    EXPECT_FALSE(view.installButton()->isHidden());

    view.installButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&view] { return view.installButton()->isHidden(); }, 30000));
    EXPECT_EQ(view.statusLabel()->text(), QStringLiteral("Privileged helper installed \u2713"));
    EXPECT_EQ(view.statusLabel()->palette().color(QPalette::WindowText), systemColor(SystemColor::systemGreen));

    // A view built after the installation takes its state from the manager at once, with no click
    // or wait.
    AdminModeStatusView later(m_manager, m_prompter);
    EXPECT_TRUE(later.installButton()->isHidden());
}

// allowed is both the stored setting and the expected answer to whether pkexec ran.
struct StatusFailureCase
{
    const char* name;
    int pkexecExit;
    bool allowed;
    QString text;
};

// Adds only the parameter interface, since TestWithParam would bring in a second ::testing::Test
// base.
class AdminStatusFailureTest : public AdminModeViewsTest, public ::testing::WithParamInterface<StatusFailureCase>
{
};

TEST_P(AdminStatusFailureTest, AFailedInstallationIsToldAndChangesNothing)
{
    const StatusFailureCase& c = GetParam();
    pkexecExits(c.pkexecExit);
    m_defaults.set(AdminModeManager::allowedKey, c.allowed);
    AdminModeStatusView view(m_manager, m_prompter);
    m_prompter.expect("Installation Failed", AlertAnswer::button(0));

    view.installButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }, 30000));
    EXPECT_EQ(m_prompter.asked().at(0).informativeText, c.text);
    EXPECT_EQ(m_prompter.asked().at(0).style, AlertStyle::warning);
    EXPECT_EQ(m_prompter.asked().at(0).buttonTitles().size(), 1);
    EXPECT_FALSE(view.installButton()->isHidden());
    // With the setting off, the request is refused before pkexec starts, so that case's exit code
    // 0 plays no part.
    EXPECT_EQ(pkexecRan(), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AdminStatusFailureTest,
    ::testing::Values(StatusFailureCase{"cancelled", 126, true, "Authorization was cancelled"},
                      StatusFailureCase{"forbidden", 0, false,
                                        "Authorization failed: Admin mode is disabled in Settings (Settings \u2192 "
                                        "General \u2192 Allow admin operations)."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
