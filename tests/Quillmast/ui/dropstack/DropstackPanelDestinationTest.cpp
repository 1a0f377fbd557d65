/*
 * Runs chooseDestination once as a copy and once as a move, then checks which folder reached the
 * panel's action callback and whether the bookmark manager holds it. Both cases build their own
 * stack, prompter and panel in a fresh temporary directory, so a bookmark from the copy can't be
 * found in the move. The prompter must be given its folder before the coroutine starts.
 */
#include "Quillmast/ui/dropstack/DropstackPanel.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "Quillmast/model/dropstack/DropstackManager.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

// Only a folder chosen to copy to is remembered; the chosen folder reaches
// the action either way.
TEST(DropstackPanelDestinationTest, AFolderChosenToCopyToIsRemembered)
{
    const struct
    {
        FileOperationType operation;
        bool remembered;
    } cases[] = {{FileOperationType::copy, true}, {FileOperationType::move, false}};
    for (const auto& row : cases) {
        test::TempDir dir;
        const QString item = dir.file(QStringLiteral("item.txt"));
        const QString destination = dir.mkdir(QStringLiteral("destination"));
        UserDefaults defaults(dir(QStringLiteral("defaults.json")));
        SecurityScopedBookmarkManager folderAccess(defaults, [](const QString&) {});
        NotificationCenter center;
        DropstackManager stack(center);
        test::ScriptedPrompter prompter;
        // Appending, rather than storing one value, lets the comparison below also prove that the
        // action ran exactly once.
        QStringList handed;
        DropstackPanel panel(
            stack, prompter,
            [&](FileOperationType, const QStringList&, const QString& folder) { handed.append(folder); });
        panel.setFolderAccess(&folderAccess);
        stack.add(item);
        prompter.expectFolder(destination);

        // Blocks until the coroutine has finished, so both results can be read below.
        QCoro::waitFor(panel.chooseDestination(row.operation));

        EXPECT_EQ(handed, QStringList{destination});
        EXPECT_EQ(folderAccess.hasBookmark(destination), row.remembered);
    }
}

}  // namespace
