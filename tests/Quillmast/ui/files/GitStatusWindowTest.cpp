/*
 * Drives the Git status window against real repositories and checks what it shows, what it changes
 * and when it announces a change. The fixture pushes a first commit to a bare repository, so the
 * branch has an upstream and starts level with it. A test changes files, loads the window with
 * show(), awaits one of its operations and then compares rows, labels, the index and a counter of
 * posted notifications. Questions and failures go to a scripted prompter, whose answers have to be
 * queued before the operation that asks.
 */
#include "Quillmast/ui/files/GitStatusWindow.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/git/GitStatusService.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/GitSandbox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace {

// The window on a clone of a local bare repository, with real git and the
// user's own configuration kept out; alerts are scripted.
class GitStatusWindowTest : public ::testing::Test
{
protected:
    GitStatusWindowTest()
    {
        m_remote = m_dir.mkdir(QStringLiteral("remote.git"));
        // The folder is given explicitly because m_root, the default, is still empty at this
        // point.
        git({"init", "-q", "--bare"}, m_remote);
        // The resolved path, because rows() cuts the root off git's paths by its length and needs
        // both to be spelled alike.
        m_root = QFileInfo(m_dir.mkdir(QStringLiteral("repo"))).canonicalFilePath();
        git({"init", "-q"});
        for (const char* name : {"modified.txt", "deleted.txt", "sub/inner.txt"})
            write(QString::fromUtf8(name), "one\n");
        git({"add", "."});
        git({"commit", "-q", "-m", "first"});
        git({"remote", "add", "origin", m_remote});
        // Sets the upstream that the ahead and behind counts are taken against. The push names
        // main, so the initial branch has to be called that.
        git({"push", "-q", "-u", "origin", "main"});
        // Counts the announcements, which lets tests tell operations that post a change from those
        // that don't.
        m_token = m_center.addObserver(GitStatusWindow::gitStatusDidChange, nullptr,
                                       [this](const Notification&) { ++m_posted; });
    }

    void git(const QStringList& arguments, const QString& dir = {})
    {
        test::GitSandbox::run(arguments, dir.isEmpty() ? m_root : dir);
    }
    // Creates missing folders on the way, as "sub/inner.txt" needs, and overwrites an existing
    // file.
    QString write(const QString& relative, const QByteArray& content)
    {
        return m_dir.file(QStringLiteral("repo/") + relative, content);
    }
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    // One changed file of each kind but conflicted.
    void changeOneOfEach()
    {
        write(QStringLiteral("modified.txt"), "two\n");
        // A file deleted without telling git, so the deletion is not staged; added.txt below is
        // the one staged change.
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("deleted.txt"))));
        write(QStringLiteral("added.txt"), "new\n");
        git({"add", "added.txt"});
        write(QStringLiteral("untracked/a.txt"), "a\n");
    }
    // Awaits a refresh after opening, so rows and labels are filled in when it returns.
    void show(const QString& folder)
    {
        m_window.showFor(folder);
        QCoro::waitFor(m_window.refresh());
    }
    // One text per changed file in the window's order, the badge followed by the path within the
    // repository, such as "M modified.txt". The extra one in the cut removes the slash after the
    // root.
    QStringList rows() const
    {
        QStringList shown;
        for (const GitFileStatus& file : m_window.changedFiles())
            shown.append(badgeText(file.status) + QLatin1Char(' ') + file.path.mid(m_root.size() + 1));
        return shown;
    }
    // The paths in the index that differ from the last commit, one per line, asked from git itself
    // and not from the window.
    QString staged() const { return QString::fromUtf8(test::GitSandbox::run({"diff", "--cached", "--name-only"}, m_root)); }
    // Replaces the selection. Rows are added one at a time, since the Select flag keeps those
    // already chosen and the Rows flag widens each to all its columns.
    void selectRows(const QList<int>& rowsToSelect)
    {
        m_window.table()->clearSelection();
        for (int row : rowsToSelect)
            m_window.table()->selectionModel()->select(
                m_window.table()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    test::TempDir m_dir;
    test::GitSandbox m_sandbox{m_dir(QStringLiteral("gitconfig"))};
    QString m_remote;
    QString m_root;
    GitStatusService m_git;
    test::ScriptedPrompter m_prompter;
    NotificationCenter m_center;
    NotificationToken m_token;
    int m_posted = 0;
    // Declared last because it is built from the service, the prompter and the center above, and
    // so it also goes before them.
    GitStatusWindow m_window{m_git, m_prompter, m_center};
};

TEST_F(GitStatusWindowTest, ASubfolderShowsEveryChangedFileOfTheRepositoryWithItsBadge)
{
    changeOneOfEach();

    show(path(QStringLiteral("sub")));

    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(m_window.windowTitle(), "Git Status");
    EXPECT_EQ(m_window.branchLabel()->text(), " main");
    // Hidden while the branch is level with its upstream, as it is right after the fixture's push.
    EXPECT_FALSE(m_window.aheadBehindLabel()->isVisible());
    // Opened on a subfolder that has no change of its own, the window still lists the whole
    // repository. Git reports a folder with nothing tracked in it as one entry, so untracked/a.txt
    // appears as its folder.
    EXPECT_EQ(rows(), (QStringList{"A added.txt", "D deleted.txt", "M modified.txt", "? untracked"}));
    EXPECT_EQ(m_window.table()->item(0, 0)->text(), "A");
    EXPECT_EQ(m_window.table()->item(2, 1)->text(), path("modified.txt"));
    EXPECT_EQ(m_posted, 0);
}

TEST_F(GitStatusWindowTest, StageAllTakesModifiedAndUntrackedRowsAndUnstageAllTheAddedOnes)
{
    changeOneOfEach();
    show(m_root);

    QCoro::waitFor(m_window.stageAll());
    // The deleted file is missing here: Stage All leaves deletions alone. The folder's row brings
    // in the file inside it.
    EXPECT_EQ(staged(), "added.txt\nmodified.txt\nuntracked/a.txt\n");
    // A staged modification still shows as modified, so Unstage All keeps
    // it; the file of the staged folder now shows as added.
    QCoro::waitFor(m_window.unstageAll());
    EXPECT_EQ(staged(), "modified.txt\n");
    // Staging and unstaging are not announced; the count stays at zero through both.
    EXPECT_EQ(m_posted, 0);
}

TEST_F(GitStatusWindowTest, AheadAndBehindCountsAndABranchWithoutUpstream)
{
    const QString other = m_dir("other");
    git({"clone", "-q", m_remote, other}, m_dir.path());
    m_dir.file(QStringLiteral("other/theirs.txt"), "theirs\n");
    git({"add", "."}, other);
    git({"commit", "-q", "-m", "theirs"}, other);
    git({"push", "-q"}, other);
    // Without the fetch the local repository wouldn't know of the other clone's commit, and the
    // count behind would be zero.
    git({"fetch", "-q"});
    write(QStringLiteral("mine.txt"), "mine\n");
    git({"add", "."});
    git({"commit", "-q", "-m", "mine"});

    show(m_root);
    // One commit made here and one fetched from the other clone, neither contained in the other's
    // history.
    EXPECT_EQ(m_window.aheadBehindLabel()->text(), "↑1 ↓1");
    EXPECT_TRUE(m_window.aheadBehindLabel()->isVisible());
    EXPECT_TRUE(m_window.pullButton()->isEnabled());

    // A branch made this way from a local one gets no upstream by default, so there is nothing to
    // pull from or push to, and both buttons go off.
    git({"checkout", "-q", "-b", "topic"});
    QCoro::waitFor(m_window.refresh());
    EXPECT_EQ(m_window.branchLabel()->text(), " topic");
    EXPECT_EQ(m_window.aheadBehindLabel()->text(), "(no upstream)");
    EXPECT_FALSE(m_window.pullButton()->isEnabled());
    EXPECT_FALSE(m_window.pushButton()->isEnabled());
}

TEST_F(GitStatusWindowTest, TheWindowKeepsTheWholeStripOfLabelsAndButtonsInView)
{
    // A long branch name together with the "(no upstream)" text makes the strip wide, which is the
    // hard case for the minimum size.
    git({"checkout", "-q", "-b", "a-topic-branch-whose-name-takes-room"});
    show(m_root);
    ASSERT_EQ(m_window.aheadBehindLabel()->text(), "(no upstream)");

    // Asks for far less than the contents need; the layout's minimum has to hold the window open.
    // Activating the layout applies the new geometry at once, so the widths read below are
    // current.
    m_window.resize(10, 10);
    m_window.layout()->activate();
    EXPECT_GE(m_window.width(), m_window.layout()->sizeHint().width()) << "never narrower than the strip";
    QList<QWidget*> strip{m_window.branchLabel(), m_window.aheadBehindLabel()};
    for (QPushButton* button : m_window.findChildren<QPushButton*>())
        strip.append(button);
    for (const QWidget* part : strip) {
        EXPECT_GE(part->width(), part->sizeHint().width()) << part->metaObject()->className();
        EXPECT_LE(part->geometry().right(), m_window.width()) << part->metaObject()->className();
    }
}

TEST_F(GitStatusWindowTest, AFolderOutsideAnyRepositoryKeepsTheRowsAndBranch)
{
    changeOneOfEach();
    show(m_root);
    const QStringList before = rows();

    // The folder lies beside the repository, not in it. The earlier rows and branch name stay,
    // while the upstream part is reset and pushing is switched off.
    show(m_dir.mkdir(QStringLiteral("plain")));

    EXPECT_EQ(rows(), before);
    EXPECT_EQ(m_window.branchLabel()->text(), " main");
    EXPECT_EQ(m_window.aheadBehindLabel()->text(), "(no upstream)");
    EXPECT_FALSE(m_window.pushButton()->isEnabled());
}

TEST_F(GitStatusWindowTest, ACommitAsksForAMessageAndAnnouncesTheChange)
{
    changeOneOfEach();
    show(m_root);
    // A message of nothing but blanks and line breaks counts as none: no commit is made, no
    // failure is shown and nothing is posted.
    m_prompter.expect("Commit Staged Changes", AlertAnswer::button(0, false, " \n  "));
    QCoro::waitFor(m_window.commit());
    EXPECT_EQ(m_posted, 0);

    m_prompter.expect("Commit Staged Changes", AlertAnswer::button(0, false, "  add a file\n"));
    QCoro::waitFor(m_window.commit());

    EXPECT_EQ(m_posted, 1);
    // The answer "  add a file\n" is committed without its outer blanks; the line break here comes
    // from git log.
    EXPECT_EQ(test::GitSandbox::run({"log", "-1", "--format=%s"}, m_root), "add a file\n");
    // The new commit isn't pushed yet. With nothing behind, that half of the label is left out.
    EXPECT_EQ(m_window.aheadBehindLabel()->text(), "↑1");
    ASSERT_EQ(m_prompter.asked().size(), 2);
    EXPECT_EQ(m_prompter.asked().at(0).textField->placeholder, "Commit message...");

    // The commit before took the one staged file, so git has nothing to commit and refuses. That
    // brings a second alert and leaves the count at one.
    m_prompter.expect("Commit Staged Changes", AlertAnswer::button(0, false, "nothing staged"));
    m_prompter.expect("Commit Failed", AlertAnswer::button(0));
    QCoro::waitFor(m_window.commit());
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(m_prompter.isDone());
}

TEST_F(GitStatusWindowTest, PullAnnouncesEvenWhenUpToDateAndPushOnlyTellsItsOutcome)
{
    show(m_root);
    QCoro::waitFor(m_window.pull());
    // A pull that finds nothing new is announced all the same, and succeeds without an alert.
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_EQ(m_window.pullButton()->text(), "Pull");
    EXPECT_TRUE(m_window.pullButton()->isEnabled());

    write(QStringLiteral("modified.txt"), "pushed\n");
    git({"commit", "-q", "-am", "second"});
    m_prompter.expect("Push Successful", AlertAnswer::button(0));
    QCoro::waitFor(m_window.push());
    // A push changes no file here, so it brings an alert but no announcement. The hidden label
    // below shows that the window has read its state again.
    EXPECT_EQ(m_posted, 1);
    EXPECT_EQ(m_window.pushButton()->text(), "Push");
    EXPECT_FALSE(m_window.aheadBehindLabel()->isVisible());

    // Points the remote at a path where no repository exists, so the next pull fails; a failed
    // pull is not announced.
    git({"remote", "set-url", "origin", m_dir("nowhere.git")});
    m_prompter.expect("Pull Failed", AlertAnswer::button(0));
    QCoro::waitFor(m_window.pull());
    EXPECT_EQ(m_posted, 1);
    EXPECT_TRUE(m_prompter.isDone());
}

TEST_F(GitStatusWindowTest, RevertAsksForTheModifiedRowsOnlyAndKeepsStagedChanges)
{
    changeOneOfEach();
    // Gives this file two layers, one text in the index and a later one on disk. Reverting has to
    // go back to the index, not to the last commit.
    write(QStringLiteral("sub/inner.txt"), "staged\n");
    git({"add", "sub/inner.txt"});
    write(QStringLiteral("sub/inner.txt"), "staged, then edited\n");
    show(m_root);
    ASSERT_EQ(rows(), (QStringList{"A added.txt", "D deleted.txt", "M modified.txt", "M sub/inner.txt",
                                   "? untracked"}));

    // The added and the untracked row. Neither can be reverted, so no question comes up.
    selectRows({0, 4});
    QCoro::waitFor(m_window.revertSelected());
    EXPECT_TRUE(m_prompter.asked().isEmpty());

    // Two modified rows and the untracked one; the question counts just the two. Button 1 calls it
    // off and the selection stays, so the next call asks about the same rows.
    selectRows({2, 3, 4});
    m_prompter.expect("Revert Changes?", AlertAnswer::button(1));
    QCoro::waitFor(m_window.revertSelected());
    EXPECT_EQ(m_posted, 0);
    m_prompter.expect("Revert Changes?", AlertAnswer::button(0));
    QCoro::waitFor(m_window.revertSelected());

    EXPECT_EQ(m_prompter.asked().last().informativeText,
              "This will discard all changes to 2 file(s). This cannot be undone.");
    EXPECT_EQ(m_posted, 1);
    QFile modified(path(QStringLiteral("modified.txt")));
    ASSERT_TRUE(modified.open(QIODevice::ReadOnly));
    // Nothing of this file was staged, so its index text equals the committed one.
    EXPECT_EQ(modified.readAll(), "one\n");
    QFile inner(path(QStringLiteral("sub/inner.txt")));
    ASSERT_TRUE(inner.open(QIODevice::ReadOnly));
    EXPECT_EQ(inner.readAll(), "staged\n");
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("untracked/a.txt"))));
}

TEST_F(GitStatusWindowTest, OnlyAModifiedRowOpensADiffAndEscapeCloses)
{
    changeOneOfEach();
    show(m_root);
    QStringList opened;
    m_window.setDiffOpener([&opened](const QString& file) { opened.append(file); });

    // Walks over the added, deleted, modified and untracked rows; the opener is called for the
    // modified one alone. A row of -1, which Qt uses for none, is ignored.
    for (int row = 0; row < m_window.changedFiles().size(); ++row)
        m_window.showDiffForRow(row);
    m_window.showDiffForRow(-1);

    EXPECT_EQ(opened, QStringList{path(QStringLiteral("modified.txt"))});
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    QTest::keyClick(&m_window, Qt::Key_Escape);
    EXPECT_FALSE(m_window.isVisible());
}

// A file name as raw bytes, since some of them are not valid UTF-8; the label names the test.
struct GitName
{
    const char* label;
    QByteArray bytes;
};

void PrintTo(const GitName& name, std::ostream* out)
{
    *out << name.label;
}

class GitStatusNamesTest : public GitStatusWindowTest, public ::testing::WithParamInterface<GitName>
{
};

// Git by default quotes names with control characters or bytes beyond ASCII in its output, so such
// a path can easily come out altered. The cell has to show the same form that DisplayName gives
// the real path.
TEST_P(GitStatusNamesTest, AnUntrackedFileShowsTheOneFormOfItsPath)
{
    const QString name = PathCodec::decode(GetParam().bytes);
    write(name, "x\n");
    show(m_root);

    QStringList cells;
    for (int row = 0; row < m_window.table()->rowCount(); ++row)
        cells.append(m_window.table()->item(row, 1)->text());
    EXPECT_TRUE(cells.contains(DisplayName::shown(path(name)))) << cells.join(QLatin1Char('|')).toStdString();
}

// One literal is split before its "b" because that letter is a hex digit and would be read as part
// of the escape in front of it. The last two bytes never occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(Names, GitStatusNamesTest,
                         ::testing::Values(GitName{"LF", "new\nline"}, GitName{"CR", "a\rb"},
                                           GitName{"TAB", "a\tb"}, GitName{"ESC", "a\x1b[31m"},
                                           GitName{"DEL", "a\x7f"},
                                           GitName{"RLO",
                                                   "a\xe2\x80\xae"
                                                   "b"},
                                           GitName{"xFF", "a\xff"}, GitName{"xFE", "a\xfe"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
