/*
 * Runs real shells through TerminalSession and watches them from three sides: the session's
 * signals, the text on the emulated screen and the process entries under /proc. The fixture gives
 * each session a private home and a scheduler that holds restarts back until a test releases them.
 * Tests generally start a shell, wait for its first folder report or for a marked line of output,
 * and only then type or move the pane. The waits run the Qt event loop, which is what lets shell
 * output reach the session.
 */
#include "Quillmast/model/terminal/TerminalSession.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace terminalSessionTest {

namespace {

// Milliseconds. Waits end as soon as their condition holds, so a generous limit costs time only
// when a test fails.
constexpr int kWait = 20000;

// Empty when neither folder has an executable of that name.
QString shellPath(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
        const QString path = QLatin1String(folder) + QLatin1String(name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// The kernel gives the resolved path, so callers compare it with canonical paths. Empty once the
// process is gone.
QString cwdOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

// Arguments are each ended by a zero byte. Between fork and exec this still shows the test
// program's own command line, which is why tests wait for "bash" here before they look at the
// folder.
QByteArray cmdlineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Signal 0 only asks whether the process exists. An exited child that nobody has waited for still
// exists, so true also means it was reaped.
bool isGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A session on a private home running the named shell. The 0.3 s hook
// delay runs at once; the 0.5 s restart waits for the test to release it.
class TerminalSessionTest : public ::testing::Test
{
protected:
    // The session keeps a pointer to m_defaults and callbacks into the fixture, so it must be
    // destroyed before the fixture. The local unique_ptr in each test sees to that.
    std::unique_ptr<TerminalSession> makeSession(const QString& shell)
    {
        TerminalSession::Services services;
        services.defaults = &m_defaults;
        services.environment = QProcessEnvironment::systemEnvironment();
        // With a private home, the user's own shell start files cannot change the prompt or print
        // anything.
        services.environment.insert("HOME", m_home.path());
        services.environment.insert("SHELL", shell);
        services.environment.insert("PS1", "$ ");
        // An inherited PROMPT_COMMAND would run at every bash prompt, and an inherited ZDOTDIR
        // would lead zsh to start files outside the private home.
        services.environment.remove("PROMPT_COMMAND");
        services.environment.remove("ZDOTDIR");
        services.homeDir = m_home.path();
        services.dataDir = m_home.mkdir("data");
        services.tempFolder = m_home.mkdir("tmp");
        services.schedule = [this](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
            m_delays.append(delay);
            // Held work is stored without its context object, so release it only while the session
            // that scheduled it is alive.
            if (delay == TerminalSession::restartDelay)
                m_pendingRestarts.append(std::move(work));
            else
                QTimer::singleShot(0, context, std::move(work));
        };
        auto session = std::make_unique<TerminalSession>(services);
        // Reports of all sessions of a test land in one list, so loops clear it before they start
        // the next shell.
        QObject::connect(session.get(), &TerminalSession::shellDirectoryReported,
                         [this](const QString& path) { m_reports.append(path); });
        return session;
    }

    // Rows of the scrollback count backwards from zero. With 100 lines of scrollback on a 24 by 80
    // screen the range runs from {-100, 0} to {23, 79}.
    static QString screenText(const TerminalSession& session)
    {
        const TerminalEmulator& screen = session.emulator();
        return screen.text({-screen.scrollbackSize(), 0}, {screen.rows() - 1, screen.columns() - 1});
    }

    // Runs a command whose output differs from its echo, and waits for it.
    static bool runMarked(TerminalSession& session, const QString& mark)
    {
        // For "MARK" the shell is sent printf 'MA%sRK\n' -, whose echo shows MA%sRK while the
        // output shows MA-RK. Use a new mark for each call in one session, or the earlier output
        // satisfies the wait at once.
        session.sendText(QStringLiteral("printf '%1%s%2\\n' -\n").arg(mark.left(2), mark.mid(2)));
        const QString expected = mark.left(2) + '-' + mark.mid(2);
        return QTest::qWaitFor([&] { return screenText(session).contains(expected); }, kWait);
    }

    // Must stay ahead of m_defaults, whose initializer asks it for a path. It is also destroyed
    // later, so the folder outlives the defaults stored in it.
    test::TempDir m_home;
    UserDefaults m_defaults{m_home("defaults.json"), std::chrono::hours(24)};
    QList<std::chrono::milliseconds> m_delays;
    QList<std::function<void()>> m_pendingRestarts;
    QStringList m_reports;
};

TEST_F(TerminalSessionTest, ShellsReportTheirStartFolder)
{
    // The space checks that a path printed without URL encoding is still read whole.
    const QString folder = m_home.mkdir("start here");
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const char* name : {"bash", "zsh"}) {
        const QString shell = shellPath(name);
        ASSERT_FALSE(shell.isEmpty()) << name << " is not installed";
        m_reports.clear();
        auto session = makeSession(shell);
        session->setStartDirectory(folder);
        session->startTerminal();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait)) << name << screenText(*session).toStdString();
        ASSERT_TRUE(runMarked(*session, "MARK")) << name;
        // Every prompt reports; each report names the start folder.
        EXPECT_EQ(QSet<QString>(m_reports.begin(), m_reports.end()), QSet<QString>{canonical}) << name;
        // bash reports as well, but through the hook typed into it, which does not count as
        // integration.
        EXPECT_EQ(session->shellHasIntegration(), QLatin1String(name) == QLatin1String("zsh"));
        EXPECT_TRUE(session->shellIsIdle());
    }
}

// The shell's own cd moves the pane; the pane's moves are typed into an
// idle shell, quoted, and their echo never travels back.
TEST_F(TerminalSessionTest, ShellAndPaneFollowEachOther)
{
    const QString base = QFileInfo(m_home.mkdir("sync")).canonicalFilePath();
    // The byte 0xff cannot occur in UTF-8, so this name survives only if PathCodec carries it
    // through a QString and back unchanged.
    const QByteArray notUtf8 = base.toUtf8() + "/n\xff" "x";
    ASSERT_EQ(::mkdir(notUtf8.constData(), 0700), 0);
    const QStringList followed{base + "/O'Brien", base + "/a#b", base + "/a b", PathCodec::decode(notUtf8)};
    // "a%20b" and "a b" both exist, so a report of the first reads like the name of the second.
    // The shell must still end up in the folder that was asked for.
    const QStringList typed{base + "/O'Brien", base + "/a%20b", base + "/a#b", base + "/a b"};
    for (const QString& folder : followed + typed)
        ASSERT_TRUE(QDir().mkpath(folder));
    // \x15 is Ctrl-U, which erases the line typed so far, and \r submits what follows. The folder
    // really exists, so a refusal is due to its name.
    const QString hostile = base + "/evil\x15touch x\r";
    ASSERT_TRUE(QDir().mkpath(hostile));

    for (const char* name : {"bash", "zsh"}) {
        const QString shell = shellPath(name);
        ASSERT_FALSE(shell.isEmpty()) << name << " is not installed";
        m_reports.clear();
        auto session = makeSession(shell);
        QStringList paneMoves;
        // Collects moves of the pane caused by the shell, as distinct from m_reports, which gets
        // every report.
        QObject::connect(session.get(), &TerminalSession::directoryChanged,
                         [&](const QString& path) { paneMoves.append(path); });
        session->startTerminal(base);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait)) << name;
        const qint64 pid = session->processId();

        for (const QString& folder : followed) {
            // Goes back to the raw bytes of the name, then closes, escapes and reopens the quote
            // at each apostrophe: O'Brien becomes 'O'\''Brien'.
            QByteArray quoted = PathCodec::encode(folder);
            quoted.replace("'", "'\\''");
            // zsh's line editor mangles typed bytes that are not UTF-8: printf makes that name.
            const bool typeable = quoted != notUtf8;
            // The shell's printf turns the octal \377 into the byte 0xff, so only ASCII is typed.
            session->sendToProcess(typeable ? "cd -- '" + quoted + "'\r"
                                            : "cd -- \"$(printf '" + base.toUtf8() + "/n\\377x')\"\r");
            ASSERT_TRUE(QTest::qWaitFor([&] { return paneMoves.contains(folder); }, kWait))
                << name << " " << folder.toStdString() << screenText(*session).toStdString();
            EXPECT_TRUE(session->shellIsIdle());
        }
        // From here on the moves come from the pane, so anything collected would be an echo.
        paneMoves.clear();
        for (const QString& folder : typed) {
            session->changeDirectory(folder);
            // The hook prints PWD as it is, so "%20" comes back as a space.
            const QString echo = QString(folder).replace("%20", " ");
            // Waits for the report as well as the folder. The shell counts as busy until it
            // reports, and a move made before that would be dropped.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return cwdOf(pid) == folder && !m_reports.isEmpty() && m_reports.last() == echo; }, kWait))
                << name << " " << folder.toStdString();
        }
        EXPECT_TRUE(paneMoves.isEmpty()) << name << paneMoves.join(",").toStdString();

        // Never typed: the cd would be erased and a command of the name's choosing run.
        session->changeDirectory(hostile);
        // The shell handles its input in order, so once the mark is printed anything typed for the
        // hostile folder has run too.
        ASSERT_TRUE(runMarked(*session, "HOST"));
        EXPECT_EQ(cwdOf(pid), typed.last()) << name;
        // An injected touch would leave a file named x in the shell's current folder, or in the
        // base folder.
        EXPECT_FALSE(QFileInfo::exists(typed.last() + "/x"));
        EXPECT_FALSE(QFileInfo::exists(base + "/x"));

        // While a command runs, pane moves are dropped; the next one after the prompt is sent.
        session->sendToProcess("sleep 1; cd -- '" + base.toUtf8() + "/O'\\''Brien'\r");
        session->changeDirectory(base + "/a%20b");
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentDirectory() == base + "/O'Brien"; }, kWait))
            << name;
        // Shows that the move to a%20b was discarded and not kept for the next prompt.
        EXPECT_EQ(cwdOf(pid), base + "/O'Brien") << name;
        session->changeDirectory(base + "/a#b");
        ASSERT_TRUE(QTest::qWaitFor([&] { return cwdOf(pid) == base + "/a#b"; }, kWait)) << name;
        paneMoves.clear();

        // Sync off: reports no longer move the pane, pane moves type nothing.
        m_defaults.set("PathSyncEnabled", false);
        session->changeDirectory(base);
        // From a#b this leads to the base folder. The session still records where the shell is,
        // but does not announce it to the pane.
        session->sendToProcess("cd ..\r");
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->currentDirectory() == base; }, kWait)) << name;
        EXPECT_TRUE(paneMoves.isEmpty());
        // The next shell in the loop shares these defaults and needs the sync on.
        m_defaults.set("PathSyncEnabled", true);
    }
}

// Only the shell itself says where it is: a report printed by a program it
// runs in the foreground moves nothing and leaves the shell busy.
TEST_F(TerminalSessionTest, AReportFromARunningProgramChangesNothing)
{
    const QString base = QFileInfo(m_home.mkdir("shell")).canonicalFilePath();
    const QString elsewhere = QFileInfo(m_home.mkdir("elsewhere")).canonicalFilePath();
    const QString typedAt = QFileInfo(m_home.mkdir("typed")).canonicalFilePath();
    QFile report(base + "/osc7.txt");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    // The visible text follows the escape sequence, so once it is on the screen the report before
    // it has already been parsed.
    report.write("\x1b]7;file://host" + elsewhere.toUtf8() + "\x1b\\PRINTED-BY-CAT\n");
    report.close();

    auto session = makeSession(shellPath("bash"));
    QStringList paneMoves;
    QObject::connect(session.get(), &TerminalSession::directoryChanged,
                     [&](const QString& path) { paneMoves.append(path); });
    session->startTerminal(base);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    const qint64 pid = session->processId();
    // The prompt after the mark reports too, and can arrive after the mark.
    const qsizetype reportsBefore = m_reports.size();
    ASSERT_TRUE(runMarked(*session, "IDLE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reports.size() > reportsBefore; }, kWait));
    // Cleared only after the late prompt's report is in, so that it cannot be mistaken for one
    // from cat.
    m_reports.clear();

    // cat prints the file, then waits on the terminal, still in the foreground.
    session->sendToProcess("cat osc7.txt -\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(*session).contains("PRINTED-BY-CAT"); }, kWait));
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_TRUE(paneMoves.isEmpty());
    EXPECT_EQ(session->currentDirectory(), base);
    EXPECT_FALSE(session->shellIsIdle());
    // The shell is busy, so this must be dropped. Were it typed, cat would read it as input.
    session->changeDirectory(typedAt);
    // Ctrl-D on an empty line ends cat's input and brings the prompt back.
    session->sendToProcess("\x04");
    ASSERT_TRUE(runMarked(*session, "BACK"));
    EXPECT_EQ(cwdOf(pid), base);
    EXPECT_TRUE(paneMoves.isEmpty());

    // A builtin at the prompt is the shell's own word.
    session->sendToProcess("printf '\\033]7;file://host%s\\033\\\\' '" + elsewhere.toUtf8() + "'\r");
    // Looks for the folder anywhere in the list, since the shell never left the base folder and
    // its next prompt may report that again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneMoves.contains(elsewhere); }, kWait));
    session->sendToProcess("cd -- '" + typedAt.toUtf8() + "'\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return paneMoves.contains(typedAt); }, kWait));
    EXPECT_TRUE(session->shellIsIdle());
}

TEST_F(TerminalSessionTest, DashReportsNothing)
{
    const QString dash = shellPath("dash");
    if (dash.isEmpty())
        GTEST_SKIP() << "dash is not installed";
    auto session = makeSession(dash);
    session->startTerminal(m_home.path());
    // Proves that dash has run a command and returned to its input, so the empty list is not just
    // a matter of looking too early.
    ASSERT_TRUE(runMarked(*session, "DASH"));
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(TerminalSessionTest, ArgvZeroFolderAndOurOwnFolderUnchanged)
{
    // Starting a child in another folder must not move the test process itself.
    const QString ours = QDir::currentPath();
    const QString folder = m_home.mkdir("work");
    auto session = makeSession(shellPath("bash"));
    session->startTerminal(folder);
    ASSERT_TRUE(session->isRunning());
    const qint64 pid = session->processId();
    ASSERT_GT(pid, 0);
    // The child runs our program until its exec.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cmdlineOf(pid) == QByteArray("bash\0-i\0-l\0", 11); }, kWait));
    EXPECT_EQ(cwdOf(pid), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(QDir::currentPath(), ours);
    EXPECT_EQ(session->currentDirectory(), folder);
}

TEST_F(TerminalSessionTest, MissingFolderLeavesTheShellInOurFolder)
{
    auto session = makeSession(shellPath("bash"));
    session->startTerminal(m_home("missing"));
    const qint64 pid = session->processId();
    ASSERT_GT(pid, 0);
    // Until the shell reports, the session holds the folder it was asked for.
    EXPECT_EQ(session->currentDirectory(), m_home("missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmdlineOf(pid).startsWith("bash"); }, kWait));
    const QString ours = QFileInfo(QDir::currentPath()).canonicalFilePath();
    EXPECT_EQ(cwdOf(pid), ours);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    // The first report replaces the folder that was asked for with the one the shell is really in.
    EXPECT_EQ(QFileInfo(session->currentDirectory()).canonicalFilePath(), ours);
}

TEST_F(TerminalSessionTest, ExitStartsANewShellHalfASecondLaterInTheStartFolder)
{
    const QString start = m_home.mkdir("start");
    auto session = makeSession(shellPath("bash"));
    session->setStartDirectory(start);
    QSignalSpy ended(session.get(), &TerminalSession::processEnded);
    session->startTerminal();
    const qint64 first = session->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    // Leaves the start folder first, so the later check can tell a restart there from one in the
    // last folder. The code 3 sets this exit apart from a normal one.
    session->sendText("cd / && exit 3\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.isEmpty(); }, kWait));
    EXPECT_EQ(ended.front().front().value<std::optional<int>>(), 3);
    EXPECT_FALSE(session->isRunning());
    // The shell has ended but its successor waits in the list, which lets the test see the state
    // in between.
    ASSERT_EQ(m_pendingRestarts.size(), 1);
    EXPECT_EQ(m_delays.back(), std::chrono::milliseconds(500));
    // The old process is already reaped when its end is announced.
    EXPECT_TRUE(isGone(first));

    // Taken off the list before it runs, so it cannot be released twice.
    m_pendingRestarts.takeFirst()();
    ASSERT_TRUE(session->isRunning());
    const qint64 second = session->processId();
    EXPECT_NE(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmdlineOf(second).startsWith("bash"); }, kWait));
    EXPECT_EQ(cwdOf(second), QFileInfo(start).canonicalFilePath());
}

TEST_F(TerminalSessionTest, WithoutStartFolderANewShellStartsInTheLastReportedOne)
{
    const QString elsewhere = m_home.mkdir("elsewhere");
    auto session = makeSession(shellPath("bash"));
    // The folder is given for this start alone. setStartDirectory is not called, so there is no
    // fixed folder to return to.
    session->startTerminal(m_home.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    session->sendText(QStringLiteral("cd '%1'\r").arg(elsewhere));
    // Typing a submitted line marks the shell busy at once, before any output has been read. The
    // report from the next prompt makes it idle again.
    EXPECT_FALSE(session->shellIsIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_reports.contains(elsewhere); }, kWait));
    EXPECT_TRUE(session->shellIsIdle());
    session->sendText("exit\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pendingRestarts.isEmpty(); }, kWait));
    m_pendingRestarts.takeFirst()();
    const qint64 pid = session->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cmdlineOf(pid).startsWith("bash"); }, kWait));
    EXPECT_EQ(cwdOf(pid), QFileInfo(elsewhere).canonicalFilePath());
}

TEST_F(TerminalSessionTest, ClosingLeavesNoProcessBehind)
{
    auto session = makeSession(shellPath("bash"));
    session->startTerminal(m_home.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    const qint64 pid = session->processId();
    // A shell that ignores the hangup does not end just because its terminal closes, so the
    // session has to do more than hang up.
    session->sendText("trap '' HUP\n");
    // Makes sure the trap is in place before the session is closed.
    ASSERT_TRUE(runMarked(*session, "TRAP"));
    session.reset();
    // The process may end a little after the destructor returns, so this polls instead of checking
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return isGone(pid); }, kWait));
    // Closing on purpose must not schedule a new shell.
    EXPECT_TRUE(m_pendingRestarts.isEmpty());
}

TEST_F(TerminalSessionTest, StoppedSessionStartsOnACommandAndDropsIt)
{
    auto session = makeSession(shellPath("bash"));
    EXPECT_FALSE(session->isRunning());
    // Nothing has been started yet: the command serves only to start the shell and is not kept for
    // it.
    session->sendCommand("echo never");
    EXPECT_TRUE(session->isRunning());
    // The report hook ends in "clear": a line typed before it is sent
    // could run first and be wiped from the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.isEmpty(); }, kWait));
    ASSERT_TRUE(runMarked(*session, "ONLY")) << screenText(*session).toStdString();
    // Checked after the mark, when a command typed late would have had its chance to show. The
    // text searched includes the scrollback.
    EXPECT_FALSE(screenText(*session).contains("never"));
}

} // namespace

}  // namespace terminalSessionTest
