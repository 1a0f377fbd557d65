/*
 * Runs the copy-as and move-as commands through the registry, with scripted answers in place of
 * the dialogs, and checks the files, the alerts and what undo does. The active pane lists the home
 * folder and the other pane its "target" subfolder, so results land there unless a test navigates
 * away. Answers have to be queued with expect before run starts the command that asks for them,
 * and run is given a condition that tells when the result can be checked. A parameterised suite at
 * the end takes an overwrite through undo and redo.
 */
#include "Quillmast/model/items/CopyUnderNewName.h"

#include "Quillmast/model/plugins/JSPluginProvider.h"
#include "Quillmast/model/plugins/ScriptGuard.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "tests/Quillmast/batch/FileStates.h"
#include "tests/Quillmast/commands/BatchToolsFixture.h"

#include <QDir>

namespace {

class CopyUnderNewNameTest : public test::BatchToolsFixture
{
protected:
    CopyUnderNewNameTest()
    {
        QDir(m_home.path()).mkpath("target");
        QCoro::waitFor(other().navigate(home("target")));
        m_command.registerOn(m_registry);
    }

    // The ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test when the file could not be written.
    void writeFile(const QString& name, const QByteArray& data)
    {
        QFile file(home(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A missing file and an empty one both give an empty array, so only a comparison with
    // non-empty text also proves that the file exists.
    QByteArray contentOf(const QString& name) const
    {
        QFile file(home(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CopyUnderNewName m_command{*m_window, m_batches};
};

TEST_F(CopyUnderNewNameTest, TheCopyTakesTheTrimmedNameInTheOtherPaneAndCanBeUndone)
{
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "  b.txt "));
    run(CommandId::copyToPaneAs,
        [this] { return other().cursorItem() && other().cursorItem()->name() == "b.txt"; });

    const Alert& asked = m_prompter.asked().first();
    EXPECT_EQ(asked.informativeText, "Copy to " + home("target") + " under the name:");
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Copy", "Cancel"}));
    EXPECT_TRUE(asked.textField->selectBaseName);
    EXPECT_EQ(contentOf("target/b.txt"), "text");
    EXPECT_TRUE(QFileInfo::exists(home("a.txt")));
    QCoro::waitFor(m_undo.undo());
    EXPECT_FALSE(QFileInfo::exists(home("target/b.txt")));
}

TEST_F(CopyUnderNewNameTest, AMoveTakesTheItemAwayAndAFolderStartsWithNothingPreselected)
{
    cursorOn(pane(), "sub");
    m_prompter.expect("Move \"sub\" As", AlertAnswer::button(0, false, "moved"));
    // A move changes two folders, so the wait is for both listings: the new name in one, the old
    // name gone from the other.
    run(CommandId::moveToPaneAs, [this] { return rowOf(other(), "moved") >= 0 && rowOf(pane(), "sub") < 0; });
    EXPECT_FALSE(m_prompter.asked().first().textField->selectBaseName);
    EXPECT_TRUE(QFileInfo::exists(home("target/moved/inner.txt")));
    EXPECT_FALSE(QFileInfo::exists(home("sub")));
}

TEST_F(CopyUnderNewNameTest, OnlyOneItemAndAUsableNameGoAhead)
{
    select(pane(), {"a.txt", "b.txt"});
    m_prompter.expect("Copy As…", AlertAnswer::button(0));
    run(CommandId::copyToPaneAs, [] { return true; });
    EXPECT_EQ(m_prompter.asked().last().informativeText, "Select a single item to copy under a new name.");

    cursorOn(pane(), "a.txt");
    // The two items selected above would still count as the selection, and the command would
    // refuse them again instead of using the cursor item.
    pane().deselectAll();
    for (const char* name : {"..", "x/y"}) {
        m_prompter.expect("Move \"a.txt\" As", AlertAnswer::button(0, false, QString::fromUtf8(name)));
        m_prompter.expect("Invalid Name", AlertAnswer::button(0));
        run(CommandId::moveToPaneAs, [] { return true; });
    }
    EXPECT_TRUE(QFileInfo::exists(home("a.txt")));
    EXPECT_TRUE(QDir(home("target")).isEmpty());
}

TEST_F(CopyUnderNewNameTest, ATakenNameAsksAsAConflictAndKeepingBothNumbersTheCopy)
{
    ASSERT_NO_FATAL_FAILURE(writeFile("target/b.txt", "old"));
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "b.txt"));
    // Button 2 keeps both: the old item stays b.txt and the arriving one is numbered "b (1).txt".
    m_prompter.expect("File Already Exists", AlertAnswer::button(2));
    run(CommandId::copyToPaneAs, [this] { return rowOf(other(), "b (1).txt") >= 0; });
    EXPECT_EQ(contentOf("target/b.txt"), "old");
    EXPECT_EQ(contentOf("target/b (1).txt"), "text");
}

TEST_F(CopyUnderNewNameTest, ReplacingAnItemWithItselfLeavesItAlone)
{
    // With both panes on the home folder, copying a.txt as "a.txt" makes source and destination
    // one file. Clearing the destination first would destroy the only content.
    QCoro::waitFor(other().navigate(m_home.path()));
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "a.txt"));
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    run(CommandId::copyToPaneAs, [] { return true; });
    EXPECT_EQ(contentOf("a.txt"), "text");
}

TEST_F(CopyUnderNewNameTest, AMoveOutOfAReadOnlyPaneIsRefusedBeforeAnyQuestion)
{
    const auto guard = ScriptGuard::create();
    // The parentheses make the script an object literal; a bare {} would be read as an empty
    // block.
    const auto provider = std::make_shared<JSPluginProvider>("demo", "Demo", "test.demo", guard, guard->evaluate("({})"));
    QCoro::waitFor(pane().switchProvider(provider, "/", std::nullopt, false));
    // The title is left open here and its ending checked below. No name question is scripted,
    // because the refusal has to come first.
    m_prompter.expect("", AlertAnswer::button(0));
    run(CommandId::moveToPaneAs, [] { return true; });
    EXPECT_TRUE(m_prompter.asked().first().title.endsWith(" is read-only"));
}

TEST_F(CopyUnderNewNameTest, TheStoredConflictPolicyAnswersATakenNameWithoutAsking)
{
    m_defaults.set(TransferSettings::fileConflictPolicyKey, QStringLiteral("keepBoth"));
    ASSERT_NO_FATAL_FAILURE(writeFile("target/b.txt", "old"));
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "b.txt"));
    run(CommandId::copyToPaneAs, [this] { return rowOf(other(), "b (1).txt") >= 0; });
    EXPECT_EQ(contentOf("target/b.txt"), "old");
    EXPECT_EQ(lastActivity().status, ActivityStatus::completed);
}

// Copy As or Move As onto a taken name, answered Overwrite: the old item
// waits in the Trash, undo brings it back, redo replaces it again. States:
// the source, the destination and what the Trash holds.
struct OverwriteUndoCase
{
    const char* name;
    CommandId command;
    const char* title;
    QStringList afterCommand;
    QStringList afterUndo;
    QStringList afterRedo;
};

void PrintTo(const OverwriteUndoCase& c, std::ostream* os)
{
    *os << c.name;
}

// The base fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second testing::Test base.
class OverwriteUndoTest : public CopyUnderNewNameTest, public ::testing::WithParamInterface<OverwriteUndoCase>
{
protected:
    // The order is fixed, source, destination, Trash, and the expected lists in OverwriteUndoCase
    // must follow it. A file that is gone reads "a.txt=<missing>", and several Trash contents are
    // joined by commas, as in "trash=old,text".
    QStringList look() const
    {
        return {test::fileState(m_home.path(), "a.txt"), test::fileState(m_home.path(), "target/b.txt"),
                "trash=" + test::trashContents(m_home.path()).join(',')};
    }
};

TEST_P(OverwriteUndoTest, undoBringsTheOverwrittenItemBackAndRedoOverwritesItAgain)
{
    const OverwriteUndoCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeFile("target/b.txt", "old"));
    cursorOn(pane(), "a.txt");
    m_prompter.expect(c.title, AlertAnswer::button(0, false, "b.txt"));
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    // A b.txt was in the folder before the command ran, so its presence would prove nothing; the
    // wait is on the cursor landing on it.
    run(c.command, [this] { return other().cursorItem() && other().cursorItem()->name() == "b.txt"; });
    EXPECT_EQ(look(), c.afterCommand);

    QCoro::waitFor(m_undo.undo());
    EXPECT_EQ(look(), c.afterUndo);
    QCoro::waitFor(m_undo.redo());
    EXPECT_EQ(look(), c.afterRedo);
}

// The two commands differ in what undo leaves in the Trash. Undoing the copy puts "text" there, so
// redo, which sends "old" after it, ends with "old,text". Undoing the move carries the file back
// to a.txt, which leaves the Trash empty, and redo ends with "old" alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, OverwriteUndoTest,
    ::testing::Values(OverwriteUndoCase{"copyAs",
                                        CommandId::copyToPaneAs,
                                        "Copy \"a.txt\" As",
                                        {"a.txt=text", "target/b.txt=text", "trash=old"},
                                        // Undoing a copy sends the copy to the Trash.
                                        {"a.txt=text", "target/b.txt=old", "trash=text"},
                                        {"a.txt=text", "target/b.txt=text", "trash=old,text"}},
                      OverwriteUndoCase{"moveAs",
                                        CommandId::moveToPaneAs,
                                        "Move \"a.txt\" As",
                                        {"a.txt=<missing>", "target/b.txt=text", "trash=old"},
                                        {"a.txt=text", "target/b.txt=old", "trash="},
                                        {"a.txt=<missing>", "target/b.txt=text", "trash=old"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
