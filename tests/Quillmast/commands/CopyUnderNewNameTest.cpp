/*
 * Runs the copy and move commands that ask for a new name, from the active pane into the other
 * one, against real files in a private home. A test puts the cursor on an item, scripts the
 * answers to the expected questions, runs the command, and then checks both the disk and the
 * questions asked. The cases cover name trimming, undo, folders, refused names, conflicts and a
 * read-only source.
 */
#include "Quillmast/model/commands/CopyUnderNewName.h"

#include "Quillmast/model/plugins/JSPluginProvider.h"
#include "tests/Quillmast/commands/PaneToolsFixture.h"

#include <QDir>

namespace {

class CopyUnderNewNameTest : public test::PaneToolsFixture
{
protected:
    // The folder has to exist before the other pane can open it, and the navigation is waited for,
    // so a test starts with the destination in place.
    CopyUnderNewNameTest()
    {
        QDir(m_home.path()).mkpath("target");
        QCoro::waitFor(other().navigate(home("target")));
        m_command.registerOn(m_registry);
    }

    // A file that can't be opened reads as empty, so comparing with "text" also catches a missing
    // copy.
    QByteArray contentOf(const QString& name) const
    {
        QFile file(home(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CopyUnderNewName m_command{*m_window, transfers()};
};

TEST_F(CopyUnderNewNameTest, TheCopyTakesTheTrimmedNameInTheOtherPaneAndCanBeUndone)
{
    cursorOn(pane(), "a.txt");
    // The spaces around the typed name must go: "  b.txt " arrives as "b.txt".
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
    // Waits on both panes, since the new row and the vanished one show up in different listings.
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
    // Clears the two-item selection made above, so that the command acts on the item under the
    // cursor.
    pane().deselectAll();
    // Either name would lead out of the destination folder: ".." to its parent, "x/y" into a
    // subfolder.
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
    QFile existing(home("target/b.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "b.txt"));
    // Button 2 keeps both: the old file stays as it was and the copy becomes "b (1).txt".
    m_prompter.expect("File Already Exists", AlertAnswer::button(2));
    run(CommandId::copyToPaneAs, [this] { return rowOf(other(), "b (1).txt") >= 0; });
    EXPECT_EQ(contentOf("target/b.txt"), "old");
    EXPECT_EQ(contentOf("target/b (1).txt"), "text");
}

TEST_F(CopyUnderNewNameTest, ReplacingAnItemWithItselfLeavesItAlone)
{
    // With both panes on one folder, source and destination are the same path. A replace that
    // first removed the destination would destroy the only copy.
    QCoro::waitFor(other().navigate(m_home.path()));
    cursorOn(pane(), "a.txt");
    m_prompter.expect("Copy \"a.txt\" As", AlertAnswer::button(0, false, "a.txt"));
    m_prompter.expect("File Already Exists", AlertAnswer::button(0));
    run(CommandId::copyToPaneAs, [] { return true; });
    EXPECT_EQ(contentOf("a.txt"), "text");
}

TEST_F(CopyUnderNewNameTest, AMoveOutOfAReadOnlyPaneIsRefusedBeforeAnyQuestion)
{
    QCoro::waitFor(pane().switchProvider(std::make_shared<JSPluginProvider>(), "/", std::nullopt, false));
    m_prompter.expect("", AlertAnswer::button(0));
    run(CommandId::moveToPaneAs, [] { return true; });
    // The refusal is the first thing asked, so no name was requested before it.
    EXPECT_TRUE(m_prompter.asked().first().title.endsWith(" is read-only"));
}

}  // namespace
