/*
 * Checks that the drop stack's context menu offers the reveal action only once the stack holds
 * something, and that it hands the first of two items to the reveal callback.
 */
#include "Quillmast/ui/dropstack/DropstackPanel.h"

#include "Quillmast/model/dropstack/DropstackManager.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QDir>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

TEST(DropstackPanelRevealTest, TheListsContextMenuShowsTheFirstItemInTheFileManager)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath("first");
    QDir(dir.path()).mkpath("second");
    NotificationCenter center;
    DropstackManager stack(center);
    test::ScriptedPrompter prompter;
    DropstackPanel panel(stack, prompter, {});
    QStringList revealed;
    panel.setReveal([&](const QString& path) { revealed.append(path); });

    EXPECT_TRUE(panel.list()->actions().contains(panel.revealAction()));
    EXPECT_EQ(panel.revealAction()->text(), "Show in File Manager");
    EXPECT_FALSE(panel.revealAction()->isEnabled());
    // Calls the slot directly, past the disabled action, to show that an empty stack reveals
    // nothing.
    panel.revealFirst();
    EXPECT_TRUE(revealed.isEmpty());

    stack.add(dir.path() + "/first");
    stack.add(dir.path() + "/second");
    // Must hold before the trigger: a disabled QAction ignores trigger(), and the check below
    // would then fail for the wrong reason.
    ASSERT_TRUE(panel.revealAction()->isEnabled());
    panel.revealAction()->trigger();

    EXPECT_EQ(revealed, QStringList{dir.path() + "/first"});
}

}  // namespace
