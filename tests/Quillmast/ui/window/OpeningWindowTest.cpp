/*
 * Drives a shown main window with simulated keys and clicks, and checks where opening, editing and
 * quitting lead. The fixture writes one file into a private home and hands the window services
 * that point back at the fixture. The quit callbacks count their calls, and the scripted prompter
 * answers the alerts. Key and mouse effects may arrive later, so the tests wait on a recorded
 * call, a written file or a counter before comparing.
 */
#include "Quillmast/ui/window/MainWindow.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/items/OpeningCommands.h"
#include "Quillmast/model/opening/F4Editor.h"
#include "Quillmast/model/opening/RemoteEditManager.h"
#include "Quillmast/model/platform/DesktopOpener.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/opening/RecordingDesktopOpener.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FaultyMemoryProvider.h"

#include <QFile>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A main window on a private home holding "report.txt".
class OpeningWindowTest : public test::PaneFixture
{
protected:
    // The services carry pointers to the opener and to fixture members, so the opener has to
    // outlive the window. The tests declare it first, and locals are destroyed in reverse order.
    std::unique_ptr<MainWindow> openWindow(DesktopOpener& desktop)
    {
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.desktop = &desktop;
        services.context.prompter = &m_prompter;
        // Answers at once with quit and stop, so a quit that gets this far goes through; the
        // counter shows whether it was asked.
        services.askToQuit = [this](const QuitQuestion&) -> QCoro::Task<QuitAnswer> {
            ++m_activityQuestions;
            co_return QuitAnswer::quitAndStop;
        };
        // Counting in place of ending the process lets a test see that a quit went through and
        // carry on.
        services.terminate = [this] { ++m_terminated; };
        auto window = std::make_unique<MainWindow>(std::move(services));
        showListed(*window);
        return window;
    }
    PaneViewController& leftPane(MainWindow& window)
    {
        return window.dualPaneController().leftPaneController();
    }
    void putCursorOn(MainWindow& window, const QString& name)
    {
        PaneManager& pane = window.dualPaneController().leftPaneManager();
        pane.setCursorIndex(rowOf(pane, name));
    }

    struct Home
    {
        test::ScopedHome home;
        QString file() const { return home.path() + QStringLiteral("/report.txt"); }
        // The home member is declared above and thus built before this body runs, so its path is
        // ready for the file.
        Home()
        {
            QFile report(home.path() + QStringLiteral("/report.txt"));
            report.open(QIODevice::WriteOnly);
            report.write("figures");
        }
    } m_home;
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    int m_activityQuestions = 0;
    int m_terminated = 0;
};

TEST_F(OpeningWindowTest, ADoubleClickedOrEnteredFileGoesToItsDefaultApplication)
{
    test::RecordingDesktopOpener desktop;
    auto window = openWindow(desktop);
    FileTableView* table = leftPane(*window).tableView();
    const int row = rowOf(window->dualPaneController().leftPaneManager(), QStringLiteral("report.txt"));
    ASSERT_GE(row, 0);
    // Viewport coordinates: the row's top plus half its height. A row at 24 that is 20 high gives
    // y = 34, well inside the row.
    const QPoint centre(40, table->rowViewportPosition(row) + table->rowHeight(row) / 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.calls().size() == 1; }));
    EXPECT_EQ(desktop.calls().at(0).what, QStringLiteral("default"));
    EXPECT_EQ(desktop.calls().at(0).path, m_home.file());

    QTest::keyClick(table, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.calls().size() == 2; }));
    EXPECT_EQ(desktop.calls().at(1).path, m_home.file());
}

TEST_F(OpeningWindowTest, F4RunsTheConfiguredEditorOnTheCursorFile)
{
    test::TempDir tools;
    // The script prints its argument count and first argument to a temporary name, then renames
    // it. The awaited .args file therefore appears with its content complete, and a path split at
    // a space would show as a count above 1.
    const QString editor
        = tools.file(QStringLiteral("editor.sh"),
                     "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    // The script is started as a program, so it needs the execute bit.
    chmod(PathCodec::encode(editor).constData(), 0755);
    m_defaults.set(F4Editor::defaultsKey, editor);
    auto window = openWindow(DesktopOpener::system());
    putCursorOn(*window, QStringLiteral("report.txt"));
    QTest::keyClick(leftPane(*window).tableView(), Qt::Key_F4);
    const QString args = editor + QStringLiteral(".args");
    // Starting a real process can be slow, hence ten seconds in place of the default wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(args); }, 10000));
    QFile written(args);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(PathCodec::decode(written.readAll()),
              QStringLiteral("1\n") + m_home.file() + QLatin1Char('\n'));
}

TEST_F(OpeningWindowTest, TheGitCommandsAreOfferedOnlyInsideARepository)
{
    test::RecordingDesktopOpener desktop;
    auto window = openWindow(desktop);
    // Built but unavailable: the command exists in the registry, and the plain home folder is what
    // withholds it.
    EXPECT_TRUE(window->commands().isBuilt(CommandId::gitStage));
    EXPECT_FALSE(window->commands().isAvailable(CommandId::gitStage));
    EXPECT_TRUE(window->commands().isAvailable(CommandId::editFile));
}

TEST_F(OpeningWindowTest, QuittingWithAnEditThatNeverReachedItsServerAsksFirst)
{
    test::RecordingDesktopOpener desktop;
    auto window = openWindow(desktop);
    auto server = std::make_shared<test::FaultyMemoryProvider>();
    server->addFolder(QStringLiteral("/srv"));
    server->addFile(QStringLiteral("/srv/page.html"), "<p>x</p>");
    RemoteEditManager& edits = window->openingCommands().remoteEdits();
    const QString copy
        = QCoro::waitFor(edits.editRemote(server->stat(QStringLiteral("/srv/page.html")), server));
    // Saved, and not yet looked at by the poll.
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
    saved.write("<p>changed</p>");
    saved.close();
    // UTIME_OMIT leaves the access time alone. The fixed modification time makes the change
    // visible even if the copy was fetched and rewritten within one tick of the file clock.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, PathCodec::encode(copy).constData(), later, 0), 0);

    m_prompter.expect(QStringLiteral("An edited file hasn't been uploaded"), AlertAnswer::button(0));
    window->requestQuit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_prompter.isDone(); }));
    // Button 0 calls the quit off: nothing is terminated, and the question about running
    // activities isn't reached either.
    EXPECT_EQ(m_terminated, 0);
    EXPECT_EQ(m_activityQuestions, 0);

    // The edit is still pending, so a second request asks again; button 1 lets the quit go on.
    m_prompter.expect(QStringLiteral("An edited file hasn't been uploaded"), AlertAnswer::button(1));
    window->requestQuit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_terminated == 1; }));
}

}  // namespace
