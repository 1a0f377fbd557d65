/*
 * Drives the tip window through its keys, buttons and check box and compares what its labels show.
 * The position and the launch switch live in private defaults, which the tests fill beforehand or
 * read afterwards. The stored index counts from zero and names the last tip shown; a new window
 * starts one after it, and the page label counts from one.
 */
#include "Quillmast/ui/tips/TipOfTheDayWindow.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TipOfTheDayWindowTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
};

TEST_F(TipOfTheDayWindowTest, AFirstOpeningShowsTheSecondTipReturnGoesOnAndEscapeOnlyHidesIt)
{
    TipOfTheDayWindow window(m_defaults, m_shortcuts);
    window.showWindow();

    EXPECT_EQ(window.windowTitle(), "Tip of the Day");
    EXPECT_EQ(window.size(), QSize(500, 320));
    // Nothing is stored yet, which counts as index 0. The window moves on to index 1, and that is
    // page 2.
    EXPECT_EQ(window.pageLabel()->text(), "2 of 145");
    EXPECT_EQ(window.categoryLabel()->text(), "NAVIGATION");
    EXPECT_EQ(window.titleLabel()->text(), "Vim-Style Navigation");
    EXPECT_EQ(window.shortcutLabel()->text(), "h/j/k/l");
    EXPECT_FALSE(window.shortcutBox()->isHidden());
    EXPECT_EQ(m_defaults.integer("lastTipIndex"), 1);

    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(window.pageLabel()->text(), "3 of 145");
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());

    // Escape kept the window and its tip. Only constructing a window moves on by one; showing it
    // again does not.
    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pageLabel()->text(), "3 of 145");
}

TEST_F(TipOfTheDayWindowTest, TheEndsReadFirstAndLastAndWrapAround)
{
    // 143 is the last tip but one. The new window moves on to index 144, which is page 145.
    m_defaults.set("lastTipIndex", qint64(143));
    TipOfTheDayWindow window(m_defaults, m_shortcuts);
    ASSERT_EQ(window.pageLabel()->text(), "145 of 145");
    EXPECT_EQ(window.nextButton()->text(), "First");

    window.nextButton()->click();

    EXPECT_EQ(window.pageLabel()->text(), "1 of 145");
    // On the first tip the other button changes its text, because going back from there leads to
    // the last one.
    EXPECT_EQ(window.previousButton()->text(), "Last");
    EXPECT_EQ(window.nextButton()->text(), "Next");
    EXPECT_EQ(window.descriptionLabel()->text(),
              "Work with two directories at once. Press Tab to switch between panes, making file operations "
              "lightning fast.");
    window.previousButton()->click();
    EXPECT_EQ(window.pageLabel()->text(), "145 of 145");
}

TEST_F(TipOfTheDayWindowTest, ATipWithoutKeysHidesTheShortcutBox)
{
    m_defaults.set("lastTipIndex", qint64(2));  // tip 4
    TipOfTheDayWindow window(m_defaults, m_shortcuts);

    EXPECT_EQ(window.titleLabel()->text(), "Breadcrumb Navigation");
    // Asks for the hidden state because the window is never shown here: a child of an unshown
    // window does not count as visible in any case.
    EXPECT_TRUE(window.shortcutBox()->isHidden());
}

TEST_F(TipOfTheDayWindowTest, TheCheckBoxStartsOnAndStoresEachChangeAtOnce)
{
    TipOfTheDayWindow window(m_defaults, m_shortcuts);
    // With nothing stored the tips are on.
    ASSERT_TRUE(window.showOnLaunchCheckBox()->isChecked());

    window.showOnLaunchCheckBox()->click();
    // Checked while the window is still open, so the value is written by the click and not on
    // closing.
    EXPECT_EQ(m_defaults.boolValue("showTipsOnLaunch"), false);
    window.showOnLaunchCheckBox()->click();
    EXPECT_EQ(m_defaults.boolValue("showTipsOnLaunch"), true);
}

}  // namespace
