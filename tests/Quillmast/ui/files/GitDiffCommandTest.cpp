/*
 * Checks the comparison of a file's committed text with its text on disk, reached through the
 * command, the context menu or a direct call. The fixture commits two files in a temporary
 * repository, changes one and opens a main window on it; each test then asks for a diff and reads
 * the labels, texts and summary of the resulting window. Git and the pane's listing work
 * asynchronously, so tests wait for a signal or run the coroutine to its end. Files have to be
 * prepared before openWindow() when a test depends on the state the pane has read.
 */
#include "Quillmast/ui/files/GitDiffCommand.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/diff/LocalText.h"
#include "Quillmast/ui/files/PaneFileTools.h"
#include "Quillmast/ui/files/VisualDiffWindow.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/GitSandbox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <qcoro/qcorotask.h>

namespace {

// A main window whose active pane lists a temp repository holding a
// modified file whose name git would read as a pattern. HOME and git's
// configuration point into the test's folders, so neither git nor the
// window reads the user's own.
class GitDiffCommandTest : public test::PaneFixture
{
protected:
    // Runs after the members are built, so HOME and git's configuration are already redirected
    // when the first git command starts.
    GitDiffCommandTest()
    {
        m_root = QDir(m_home.path()).filePath(QStringLiteral("repo"));
        QDir().mkpath(m_root);
        // canonicalPath() gives an empty string for a missing folder, hence the mkpath() before
        // it. The resolved form keeps paths comparable should the temporary folder lie behind a
        // symbolic link.
        m_root = QDir(m_root).canonicalPath();
        git({QStringLiteral("init"), QStringLiteral("-q")});
        for (const char* name : {"a[1]", "gone.txt"})
            write(QString::fromUtf8(name), "one\ntwo");
        git({QStringLiteral("add"), QStringLiteral(".")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")});
        // From here the repository has a modified file, an untracked one and an empty folder,
        // while gone.txt stays as committed.
        write(QStringLiteral("a[1]"), "one\n2");
        write(QStringLiteral("new.txt"), "fresh");
        QDir(m_root).mkdir(QStringLiteral("folder"));
    }

    void git(const QStringList& arguments) { test::GitSandbox::run(arguments, m_root); }
    // The file is closed on return, so a git command run next sees the whole content. A failed
    // open ends this helper but not its caller.
    void write(const QString& relative, const QByteArray& content)
    {
        QFile file(m_root + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The window, shown, with its left pane active in the repository and
    // the Git state of its rows read.
    std::unique_ptr<MainWindow> openWindow()
    {
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // The window keeps a pointer to the fixture's prompter, so it has to be destroyed first;
        // as a local of the test body it is.
        services.context.prompter = &m_prompter;
        auto window = std::make_unique<MainWindow>(std::move(services));
        showListed(*window);
        PaneManager& model = pane(*window);
        QCoro::waitFor(model.navigate(m_root));
        (void)QTest::qWaitFor([&] {
            // Navigation ends before git's answer is in, so this polls until the file shows as
            // modified and the table has as many rows as the model. The row is checked before it
            // is used as an index, since it is negative while the file isn't listed. A timeout is
            // not reported here and would show in the test's own checks.
            const int row = rowOf(model, QStringLiteral("a[1]"));
            return row >= 0 && model.gitStatus(model.filteredItems().at(row)) == GitStatus::modified
                && window->dualPaneController().leftPaneController().tableView()->model()->rowCount()
                == model.filteredItems().size();
        });
        return window;
    }
    static PaneManager& pane(MainWindow& window)
    {
        return window.dualPaneController().controller().paneManager(PaneSide::left);
    }
    QString path(const QString& name) const { return m_root + QLatin1Char('/') + name; }

    test::ScopedHome m_home;
    test::GitSandbox m_sandbox{m_dir(QStringLiteral("gitconfig"))};
    QString m_root;
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
};

TEST_F(GitDiffCommandTest, TheCommandShowsTheCommittedAndTheCurrentTextInANewWindowEachTime)
{
    auto window = openWindow();
    PaneManager& model = pane(*window);
    // The command is given no path; the file under the cursor is the one it compares.
    model.setCursorIndex(rowOf(model, QStringLiteral("a[1]")));
    QSignalSpy shown(&window->fileTools().gitDiff(), &GitDiffCommand::diffShown);

    ASSERT_TRUE(window->commands().run(CommandId::gitShowDiff));
    // Waits for the first window before the command is run again, so that the two emissions keep
    // their order.
    ASSERT_TRUE(shown.wait(20000));
    ASSERT_TRUE(window->commands().run(CommandId::gitShowDiff));
    ASSERT_TRUE(shown.wait(20000));

    ASSERT_EQ(shown.size(), 2);
    auto* first = shown.at(0).at(0).value<VisualDiffWindow*>();
    auto* second = shown.at(1).at(0).value<VisualDiffWindow*>();
    ASSERT_NE(first, nullptr);
    // A second run for the same file opens another window and doesn't reuse the first.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->leftLabel()->text(), "HEAD:a[1]");
    EXPECT_EQ(first->rightLabel()->text(), "a[1]");
    // Both sides show three rows, each closed by a line break. The removed "two" and the added "2"
    // get a row of their own with a blank one opposite: one/one, two/blank, blank/2. That makes
    // one line added, one removed and one hunk.
    EXPECT_EQ(first->leftView()->toPlainText(), "one\ntwo\n\n");
    EXPECT_EQ(first->rightView()->toPlainText(), "one\n\n2\n");
    EXPECT_TRUE(first->summary()->text().startsWith("1 added, 1 removed, 1 hunks"))
        << first->summary()->text().toStdString();
}

struct NoDiffCase
{
    const char* name;
};

// The fixture already is a GoogleTest class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second base of that kind.
class GitDiffWithoutWindowTest : public GitDiffCommandTest, public ::testing::WithParamInterface<NoDiffCase>
{
};

// No committed version, or nothing to read from git: nothing shown, no message.
TEST_P(GitDiffWithoutWindowTest, NothingIsShownAndNothingAsked)
{
    auto window = openWindow();
    const QString name = QString::fromUtf8(GetParam().name);

    // Called directly because no diffShown signal can be waited for when nothing is shown; the
    // null result tells that the attempt is over.
    VisualDiffWindow* diff
        = QCoro::waitFor(window->fileTools().gitDiff().showDiff(pane(*window), path(name)));

    EXPECT_EQ(diff, nullptr);
    EXPECT_TRUE(window->findChildren<VisualDiffWindow*>().isEmpty());
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// The first exists on disk but was never committed, the second is a folder, and the third is
// neither on disk nor in the repository.
INSTANTIATE_TEST_SUITE_P(Items, GitDiffWithoutWindowTest,
                         ::testing::Values(NoDiffCase{"new.txt"}, NoDiffCase{"folder"},
                                           NoDiffCase{"not-listed.txt"}));

TEST_F(GitDiffCommandTest, AFileThatCannotBeReadComparesAsEmpty)
{
    auto window = openWindow();
    // Removed after the window has listed it, so the committed text is found while reading from
    // disk fails.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.txt"))));

    VisualDiffWindow* diff = QCoro::waitFor(
        window->fileTools().gitDiff().showDiff(pane(*window), path(QStringLiteral("gone.txt"))));

    ASSERT_NE(diff, nullptr);
    // The empty text counts as a single empty line. "one" and "two" are thus removed and that
    // empty line added, which gives the third row on the left and the summary's 1 added, 2
    // removed.
    EXPECT_EQ(diff->leftView()->toPlainText(), "one\ntwo\n\n");
    EXPECT_TRUE(diff->rightView()->toPlainText().trimmed().isEmpty());
    EXPECT_TRUE(diff->summary()->text().startsWith("1 added, 2 removed, 1 hunks"))
        << diff->summary()->text().toStdString();
}

TEST_F(GitDiffCommandTest, TheContextMenusShowDiffRowOpensTheDiffOfTheClickedFile)
{
    auto window = openWindow();
    PaneManager& model = pane(*window);
    const int row = rowOf(model, QStringLiteral("a[1]"));
    FileTableView* table = window->dualPaneController().leftPaneController().tableView();
    QWidget* viewport = table->viewport();
    // The vertical middle of the row, in the viewport's coordinates; the click below needs them
    // mapped to the window.
    const QPoint at(40, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    QSignalSpy shown(&window->fileTools().gitDiff(), &GitDiffCommand::diffShown);

    // Sent to the window handle and not to the viewport, because Qt makes the context menu event
    // for a right click while handling window input. A click given straight to a widget brings
    // mouse events alone.
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, Qt::NoModifier,
                      viewport->mapTo(window.get(), at));
    QMenu* menu = nullptr;
    // The menu comes up later, from the event loop. The lambda both stores the popup and tests it,
    // so menu is set once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&menu] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QMenu* gitMenu = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Git"))
            gitMenu = action->menu();
    }
    ASSERT_NE(gitMenu, nullptr);
    QAction* showDiff = nullptr;
    for (QAction* action : gitMenu->actions()) {
        if (action->text() == QStringLiteral("Show Diff"))
            showDiff = action;
    }
    ASSERT_NE(showDiff, nullptr);
    // Triggering the action directly spares opening the submenu, but it doesn't dismiss the popup,
    // which is therefore closed by hand.
    showDiff->trigger();
    menu->close();

    ASSERT_TRUE(shown.wait(20000));
    auto* diff = shown.at(0).at(0).value<VisualDiffWindow*>();
    EXPECT_EQ(diff->leftLabel()->text(), "HEAD:a[1]");
    EXPECT_EQ(diff->rightView()->toPlainText(), "one\n\n2\n");
}

// The committed side is capped as the file on disk is: a blob just past
// the cap is said to be too large, the file's small new text is not shown.
TEST_F(GitDiffCommandTest, ACommittedTextPastTheCapIsSaidToBeTooLarge)
{
    QByteArray big(LocalText::maxBytes + 1, 'a');
    // Breaks the text into lines of 79 characters, with line feeds at 79, 159 and so on; the total
    // stays one byte past the cap.
    for (qsizetype at = 79; at < big.size(); at += 80)
        big[at] = '\n';
    write(QStringLiteral("big.txt"), big);
    git({QStringLiteral("add"), QStringLiteral("big.txt")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("big")});
    // Replaces the large text on disk after it was committed, so the committed side alone exceeds
    // the cap.
    write(QStringLiteral("big.txt"), "small now");
    auto window = openWindow();

    VisualDiffWindow* diff = QCoro::waitFor(
        window->fileTools().gitDiff().showDiff(pane(*window), path(QStringLiteral("big.txt"))));

    ASSERT_NE(diff, nullptr);
    // The message names the file by its path on disk, although it is the committed text that is
    // too large.
    EXPECT_EQ(diff->summary()->text(),
              DisplayName::shown(path(QStringLiteral("big.txt"))) + " is too large to compare here.");
    EXPECT_TRUE(diff->leftView()->toPlainText().isEmpty());
    EXPECT_TRUE(diff->rightView()->toPlainText().isEmpty());
}

TEST_F(GitDiffCommandTest, AFileThatIsNotUtf8ComparesAsEmptyAndNeitherSideCanBeMarked)
{
    // E9 opens a multi-byte sequence that the line feed can't continue, so the text isn't valid
    // UTF-8. The committed version is untouched and still shows on the left.
    write(QStringLiteral("a[1]"), "caf\xe9\n");
    auto window = openWindow();

    VisualDiffWindow* diff
        = QCoro::waitFor(window->fileTools().gitDiff().showDiff(pane(*window), path(QStringLiteral("a[1]"))));

    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(diff->leftView()->toPlainText(), "one\ntwo\n\n");
    // The key asks to take the other side's text over. The refusal replaces the summary, and no
    // row ends up marked.
    QTest::keyClick(diff->leftView(), '>');
    EXPECT_EQ(diff->summary()->text(), "This side can't be saved");
    EXPECT_TRUE(diff->leftAdoptsRight().isEmpty());
}

TEST_F(GitDiffCommandTest, TheDiffWindowOpensCentredOnTheMainWindow)
{
    auto window = openWindow();
    // Moves the main window away from where it opened, so that the check follows its actual
    // position.
    window->move(40, 30);

    VisualDiffWindow* diff
        = QCoro::waitFor(window->fileTools().gitDiff().showDiff(pane(*window), path(QStringLiteral("a[1]"))));

    ASSERT_NE(diff, nullptr);
    EXPECT_TRUE(diff->isVisible());
    // Up to the frame's margins: its size is known only once it is shown.
    EXPECT_LE((diff->frameGeometry().center() - window->frameGeometry().center()).manhattanLength(), 8);
}

}  // namespace
