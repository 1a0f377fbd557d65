/*
 * Drives stage, unstage, revert and commit against a real repository and then asks git itself what
 * changed. The fixture commits a set of files; a test edits some of them, lists the pane, marks
 * rows and waits for the action's coroutine to end. Edits come before listed(), because the pane
 * acts on the git status it read while listing. Dialog answers are queued in m_prompter before the
 * action that will ask for them.
 */
#include "Quillmast/model/panecommands/PaneGitActions.h"

#include "Quillmast/model/git/GitStatusService.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/GitSandbox.h"

#include <QDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

// Real git in a temp repository holding names git would read as patterns;
// the process's HOME and git configuration point into the test's folder,
// so neither git nor the pane ever reads the user's own.
class PaneGitActionsTest : public test::PaneFixture
{
protected:
    // canonicalPath() gives an empty string for a folder that does not exist, so mkdir has to run
    // inside the same expression. It also resolves symbolic links, which a temp folder's path may
    // contain.
    PaneGitActionsTest()
        : m_root(QDir(m_dir.mkdir(QStringLiteral("repo"))).canonicalPath())
    {
        git({QStringLiteral("init"), QStringLiteral("-q")});
        // Read as a pathspec, * would match every path in the repository, so it shows whether a
        // name is passed on literally. The docs folder gets three tracked files so that a test can
        // change just two of them.
        for (const char* name : {"*", "a[1]", "plain.txt", "docs/one.md", "docs/two.md", "docs/three.md"})
            write(QString::fromUtf8(name), "committed\n");
        git({QStringLiteral("add"), QStringLiteral(".")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")});
    }

    QByteArray git(const QStringList& arguments) { return test::GitSandbox::run(arguments, m_root); }
    void write(const QString& relative, const QByteArray& content)
    {
        m_dir.file(QStringLiteral("repo/") + relative, content);
    }
    // Compares the index with HEAD. Git prints one path per line in path order, so tests can
    // compare the whole text; an empty string means nothing is staged.
    QString staged()
    {
        return QString::fromUtf8(
            git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}));
    }
    // Compares the working tree with the index, so neither untracked files nor fully staged
    // changes show up here.
    QString changed()
    {
        return QString::fromUtf8(git({QStringLiteral("diff"), QStringLiteral("--name-only")}));
    }

    // Awaiting refresh() brings the rows, but the git snapshot can arrive later, so the event loop
    // runs for up to 30 seconds until it is there. A timeout is recorded as a failure and the pane
    // is still returned, since ASSERT_TRUE cannot be used in a function that returns a value. The
    // pane is given a pointer to m_git and must not outlive the fixture.
    std::unique_ptr<PaneManager> listed()
    {
        PaneServices paneServices = services();
        paneServices.git = &m_git;
        auto pane = std::make_unique<PaneManager>(std::make_shared<LocalProvider>(QStringLiteral("/")),
                                                  m_root, PaneSide::left, paneServices);
        QCoro::waitFor(pane->refresh());
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->gitSnapshot().has_value(); }, 30000));
        return pane;
    }
    // Gives no value both for a name without a row and for a row without a status, so a polling
    // lambda can call it while the pane is still changing.
    static std::optional<GitStatus> statusOf(const PaneManager& pane, const QString& name)
    {
        const int row = rowOf(pane, name);
        return row < 0 ? std::nullopt : pane.gitStatus(pane.filteredItems().at(row));
    }
    // Names are turned into row numbers at the moment of the call, so select only after the pane
    // lists the files.
    void select(PaneManager& pane, const QStringList& names)
    {
        QSet<int> rows;
        for (const QString& name : names)
            rows.insert(rowOf(pane, name));
        pane.setSelectedIndices(rows);
    }

    // Members are built in the order declared: the redirected home and git configuration are in
    // place before m_git exists and before the constructor body runs its first git command.
    test::ScopedHome m_home;
    test::GitSandbox m_sandbox{m_dir(QStringLiteral("gitconfig"))};
    const QString m_root;
    GitStatusService m_git;
    test::ScriptedPrompter m_prompter;
    // Built from m_git and m_prompter, so it has to stay below both.
    PaneGitActions m_actions{m_git, m_prompter};
};

TEST_F(PaneGitActionsTest, StageAndUnstageTakeNamesLiterallyAndSkipWhatDoesNotFit)
{
    write(QStringLiteral("*"), "changed\n");
    write(QStringLiteral("new[1].txt"), "untracked\n");
    auto pane = listed();
    // One row for each case: * is modified, new[1].txt is untracked, and plain.txt equals its
    // commit. The last has nothing to stage and is passed over without an error dialog.
    select(*pane, {QStringLiteral("*"), QStringLiteral("new[1].txt"), QStringLiteral("plain.txt")});
    QCoro::waitFor(m_actions.stageSelection(*pane));
    EXPECT_EQ(staged(), QStringLiteral("*\nnew[1].txt\n"));

    // The refresh that ends the action brings the new state: a new file is
    // added, a staged change stays modified, which unstage leaves alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return statusOf(*pane, QStringLiteral("new[1].txt")) == GitStatus::added; }, 30000));
    select(*pane, {QStringLiteral("*"), QStringLiteral("new[1].txt")});
    // Only new[1].txt has the added status, so it alone leaves the index. The first commit does
    // not hold it, so it falls back to untracked instead of modified.
    QCoro::waitFor(m_actions.unstageSelection(*pane));
    EXPECT_EQ(staged(), QStringLiteral("*\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return statusOf(*pane, QStringLiteral("new[1].txt")) == GitStatus::untracked; }, 30000));
}

// stageSelection falls back on the cursor row when no row is selected. revertSelection has no such
// fallback, as a later test shows.
TEST_F(PaneGitActionsTest, WithNothingSelectedTheCursorItemIsStaged)
{
    write(QStringLiteral("a[1]"), "changed\n");
    auto pane = listed();
    pane->setCursorIndex(rowOf(*pane, QStringLiteral("a[1]")));
    QCoro::waitFor(m_actions.stageSelection(*pane));
    EXPECT_EQ(staged(), QStringLiteral("a[1]\n"));
}

TEST_F(PaneGitActionsTest, RevertSaysHowManyFilesAFolderHoldsAndRevertsOnlyThose)
{
    write(QStringLiteral("docs/one.md"), "changed\n");
    write(QStringLiteral("docs/two.md"), "changed\n");
    write(QStringLiteral("*"), "changed\n");
    write(QStringLiteral("plain.txt"), "changed\n");
    auto pane = listed();
    // The count is of modified files, not of selected rows: docs gives 2 (one.md and two.md, not
    // the unchanged three.md), * gives 1 and the unchanged a[1] gives 0, so the dialog says 3.
    // plain.txt is modified but not selected.
    select(*pane, {QStringLiteral("docs"), QStringLiteral("*"), QStringLiteral("a[1]")});

    // Button 1 declines, so all four modifications must still be there afterwards.
    m_prompter.expect(QStringLiteral("Revert Changes?"), AlertAnswer::button(1));
    QCoro::waitFor(m_actions.revertSelection(*pane));
    EXPECT_EQ(m_prompter.asked().last().informativeText,
              QStringLiteral("This will discard all changes to 3 file(s). This cannot be undone."));
    EXPECT_EQ(changed(), QStringLiteral("*\ndocs/one.md\ndocs/two.md\nplain.txt\n"));

    // Button 0 confirms. plain.txt has to keep its change: it would be lost if * reached git as a
    // pattern.
    m_prompter.expect(QStringLiteral("Revert Changes?"), AlertAnswer::button(0));
    QCoro::waitFor(m_actions.revertSelection(*pane));
    EXPECT_EQ(changed(), QStringLiteral("plain.txt\n"));
}

// Covers two ways to have nothing to revert: a modified file that is only under the cursor, and a
// selected file without changes. No answer is queued, since discarding work must not even be
// offered here.
TEST_F(PaneGitActionsTest, RevertWithoutAModifiedSelectedItemAsksNothing)
{
    write(QStringLiteral("plain.txt"), "changed\n");
    auto pane = listed();
    pane->setCursorIndex(rowOf(*pane, QStringLiteral("plain.txt")));
    QCoro::waitFor(m_actions.revertSelection(*pane));
    select(*pane, {QStringLiteral("a[1]")});
    QCoro::waitFor(m_actions.revertSelection(*pane));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(changed(), QStringLiteral("plain.txt\n"));
}

TEST_F(PaneGitActionsTest, AFailureIsShownWithGitsWords)
{
    write(QStringLiteral("plain.txt"), "changed\n");
    auto pane = listed();
    select(*pane, {QStringLiteral("plain.txt")});
    // Another git holds the index, so git add cannot take it.
    write(QStringLiteral(".git/index.lock"), "");
    m_prompter.expect(QStringLiteral("Git Stage Failed"), AlertAnswer::button(0));
    QCoro::waitFor(m_actions.stageSelection(*pane));
    // The text starts with the path that failed and a colon, followed by git's own message, which
    // names the lock file it could not create.
    EXPECT_TRUE(m_prompter.asked().last().informativeText.startsWith(QStringLiteral("plain.txt: ")));
    EXPECT_TRUE(m_prompter.asked().last().informativeText.contains(QStringLiteral("index.lock")));
}

TEST_F(PaneGitActionsTest, CommitTakesTheTrimmedMessageAndAnEmptyOneDoesNothing)
{
    write(QStringLiteral("plain.txt"), "changed\n");
    git({QStringLiteral("add"), QStringLiteral("plain.txt")});
    auto pane = listed();
    // This message is confirmed but trims to nothing, so no commit is made and plain.txt stays
    // staged.
    m_prompter.expect(QStringLiteral("Commit Staged Changes"),
                      AlertAnswer::button(0, false, QStringLiteral(" \n ")));
    QCoro::waitFor(m_actions.commit(*pane));
    EXPECT_EQ(staged(), QStringLiteral("plain.txt\n"));

    m_prompter.expect(QStringLiteral("Commit Staged Changes"),
                      AlertAnswer::button(0, false, QStringLiteral("  fix it\n")));
    QCoro::waitFor(m_actions.commit(*pane));
    // After the commit the index equals HEAD, so the staged list is empty. The log prints the
    // subject without the two leading spaces; the newline at its end comes from git log.
    EXPECT_EQ(staged(), QString());
    EXPECT_EQ(
        QString::fromUtf8(git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")})),
        QStringLiteral("fix it\n"));

    // Nothing is staged any more, so git refuses the commit and a second dialog follows the first.
    // Both answers are queued up front because a single commit() call asks for them one after the
    // other.
    m_prompter
        .expect(QStringLiteral("Commit Staged Changes"),
                AlertAnswer::button(0, false, QStringLiteral("nothing")))
        .expect(QStringLiteral("Commit Failed"), AlertAnswer::button(0));
    QCoro::waitFor(m_actions.commit(*pane));
}

}  // namespace
