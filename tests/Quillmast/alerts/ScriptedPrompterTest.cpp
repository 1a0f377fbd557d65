/*
 * Tests the scripted prompter with real dialogs as its callers, then uses it to test the rename
 * prompt. The misuse cases run inside EXPECT_NONFATAL_FAILURE, which catches what the block
 * reports and passes only for exactly one non-fatal failure containing the given text. Each
 * prompter there lives inside the block, so that failures from its destructor are caught as well.
 */
#include "tests/Quillmast/alerts/ScriptedPrompter.h"

#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Builds an item from a folder and a name alone; no such file has to exist under /data.
FileItem file(const QString& name)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    return item;
}

TEST(ScriptedPrompterTest, answersFromItsScriptAndKeepsWhatWasAsked)
{
    test::ScriptedPrompter prompter;
    // The true is what turns button 1 from skip into skipAll.
    prompter.expect(QStringLiteral("File Already Exists"), AlertAnswer::button(1, true));

    const ConflictResolution answer = QCoro::waitFor(
        ConflictResolutionDialog::showConflict(prompter, file("a"), file("a"), FileOperationType::copy));

    EXPECT_EQ(answer, ConflictResolution::skipAll);
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked().first().title, QStringLiteral("File Already Exists"));
    EXPECT_TRUE(prompter.isDone());
}

TEST(ScriptedPrompterTest, anUnexpectedAlertFailsTheTest)
{
    // Nothing is scripted, so the destructor has nothing left over to report and the unexpected
    // alert remains the single failure.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedPrompter prompter;
            QCoro::waitFor(prompter.ask(FileOperationConfirmationDialog::mkdirAlert()));
        },
        "Unexpected alert: \"Create New Directory\"");
}

TEST(ScriptedPrompterTest, anAlertOtherThanTheScriptedOneFailsTheTest)
{
    // The response check is inside the block too: were it to fail, there would be two failures and
    // the macro would not accept them.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedPrompter prompter;
            prompter.expect(QStringLiteral("File Already Exists"), AlertAnswer::button(0));
            const AlertAnswer answer
                = QCoro::waitFor(prompter.ask(FileOperationConfirmationDialog::newFileAlert()));
            EXPECT_EQ(answer.response, 0);
        },
        "Expected the alert \"File Already Exists\", asked \"Create New File\"");
}

TEST(ScriptedPrompterTest, anUnusedAnswerFailsTheTest)
{
    // The failure comes at the closing brace, when the prompter is destroyed with its folder
    // answer still queued.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedPrompter prompter;
            prompter.expectFolder(QStringLiteral("/tmp"));
        },
        "never asked for");
}

TEST(RenamePromptTest, asksAboutTheExtensionAfterTheName)
{
    test::TempDir dir;
    UserDefaults defaults(dir("defaults.json"));
    test::ScriptedPrompter prompter;
    // The first answer types " b.md ", whose outer spaces are dropped; the second, button 0, keeps
    // the old extension. So a.txt becomes b.txt and not b.md.
    prompter.expect(QStringLiteral("Rename \"a.txt\""), AlertAnswer::button(0, false, " b.md "))
        .expect({}, AlertAnswer::button(0));

    const auto name = QCoro::waitFor(
        FileOperationConfirmationDialog::showRenameDialog(prompter, defaults, file("a.txt")));

    EXPECT_EQ(name, QStringLiteral("b.txt"));
}

TEST(RenamePromptTest, theSettingTurnsTheExtensionQuestionOff)
{
    test::TempDir dir;
    UserDefaults defaults(dir("defaults.json"));
    defaults.set(FileOperationConfirmationDialog::confirmExtensionChangeKey, false);
    test::ScriptedPrompter prompter;
    // Only one answer is scripted, so an extension question would fail the test as an unexpected
    // alert.
    prompter.expect({}, AlertAnswer::button(0, false, "b.md"));

    const auto name = QCoro::waitFor(
        FileOperationConfirmationDialog::showRenameDialog(prompter, defaults, file("a.txt")));

    EXPECT_EQ(name, QStringLiteral("b.md"));
}

TEST(RenamePromptTest, theSameNameChangesNothing)
{
    test::TempDir dir;
    UserDefaults defaults(dir("defaults.json"));
    test::ScriptedPrompter prompter;
    // Entering the old name gives no value, which callers can tell from a new name, and no further
    // question is asked.
    prompter.expect({}, AlertAnswer::button(0, false, "a.txt"));

    EXPECT_EQ(
        QCoro::waitFor(FileOperationConfirmationDialog::showRenameDialog(prompter, defaults, file("a.txt"))),
        std::nullopt);
}

}  // namespace
