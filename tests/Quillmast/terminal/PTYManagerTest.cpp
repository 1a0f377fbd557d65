/*
 * Checks the bytes sent for terminal keys, the texts of terminal errors, and a manager that runs a
 * real shell on pipes. Lines are written to the shell, and its output, folder reports and exit
 * status come back through callbacks that the fixture collects. These callbacks need a running
 * event loop, so the tests wait with qWaitFor instead of sleeping. Stopping has two steps: the
 * manager counts as not running at once, while the exit status follows later.
 */
#include "Quillmast/model/terminal/PTYError.h"
#include "Quillmast/model/terminal/PTYManager.h"
#include "Quillmast/model/terminal/TerminalKey.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper limit in milliseconds; a wait ends as soon as its condition holds.
constexpr int kWait = 20000;

using Kind = TerminalKey::Kind;

TEST(TerminalKeyTest, SequencesAreThoseOfAnXterm)
{
    // The Ctrl rows follow one rule: make the letter upper case, then subtract 0x40. So "a" is
    // 0x41 - 0x40 = 0x01, "_" is 0x5f - 0x40 = 0x1f, and 0x7f gives 0x3f. Ctrl-@ needs
    // QByteArray(1, '\0'), since a plain literal would end at the zero byte and be empty.
    const std::pair<TerminalKey, QByteArray> rows[] = {
        {TerminalKey::key(Kind::up), "\x1b[A"},
        {TerminalKey::key(Kind::down), "\x1b[B"},
        {TerminalKey::key(Kind::right), "\x1b[C"},
        {TerminalKey::key(Kind::left), "\x1b[D"},
        {TerminalKey::key(Kind::home), "\x1b[H"},
        {TerminalKey::key(Kind::end), "\x1b[F"},
        {TerminalKey::key(Kind::pageUp), "\x1b[5~"},
        {TerminalKey::key(Kind::pageDown), "\x1b[6~"},
        {TerminalKey::key(Kind::tab), "\t"},
        {TerminalKey::key(Kind::enter), "\r"},
        {TerminalKey::key(Kind::backspace), "\x7f"},
        {TerminalKey::key(Kind::deleteKey), "\x1b[3~"},
        {TerminalKey::key(Kind::escape), "\x1b"},
        {TerminalKey::key(Kind::insert), "\x1b[2~"},
        {TerminalKey::key(Kind::f1), "\x1bOP"},
        {TerminalKey::key(Kind::f2), "\x1bOQ"},
        {TerminalKey::key(Kind::f3), "\x1bOR"},
        {TerminalKey::key(Kind::f4), "\x1bOS"},
        {TerminalKey::key(Kind::f5), "\x1b[15~"},
        {TerminalKey::key(Kind::f6), "\x1b[17~"},
        {TerminalKey::key(Kind::f7), "\x1b[18~"},
        {TerminalKey::key(Kind::f8), "\x1b[19~"},
        {TerminalKey::key(Kind::f9), "\x1b[20~"},
        {TerminalKey::key(Kind::f10), "\x1b[21~"},
        {TerminalKey::key(Kind::f11), "\x1b[23~"},
        {TerminalKey::key(Kind::f12), "\x1b[24~"},
        {TerminalKey::key(Kind::shiftTab), "\x1b[Z"},
        {TerminalKey::alt("x"), "\x1bx"},
        {TerminalKey::alt(QString::fromUtf8("\xc3\xa9")), "\x1b\xc3\xa9"},
        {TerminalKey::ctrl("@"), QByteArray(1, '\0')},
        {TerminalKey::ctrl("a"), "\x01"},
        {TerminalKey::ctrl("A"), "\x01"},
        {TerminalKey::ctrl("C"), "\x03"},
        {TerminalKey::ctrl("z"), "\x1a"},
        {TerminalKey::ctrl("["), "\x1b"},
        {TerminalKey::ctrl("_"), "\x1f"},
        {TerminalKey::ctrl("\x7f"), "\x3f"},
        // Below "@", not ASCII, or nothing: no control character.
        {TerminalKey::ctrl("1"), ""},
        {TerminalKey::ctrl(" "), ""},
        {TerminalKey::ctrl(QString::fromUtf8("\xc3\xa9")), ""},
        {TerminalKey::ctrl(""), ""},
    };
    for (const auto& [key, bytes] : rows)
        EXPECT_EQ(key.escapeSequence(), bytes) << int(key.kind) << " " << key.character.toStdString();
}

TEST(PTYErrorTest, Messages)
{
    EXPECT_EQ(PTYError(PTYError::Kind::shellNotFound, "/no/sh").message(), "Shell not found at: /no/sh");
    EXPECT_STREQ(PTYError(PTYError::Kind::shellNotFound, "/no/sh").what(), "Shell not found at: /no/sh");
    EXPECT_EQ(PTYError(PTYError::Kind::failedToCreatePTY).message(), "Failed to create pseudo-terminal pair");
    EXPECT_EQ(PTYError(PTYError::Kind::forkFailed).message(), "Failed to fork child process");
    EXPECT_EQ(PTYError(PTYError::Kind::notRunning).message(), "Terminal is not running");
    EXPECT_EQ(PTYError(PTYError::Kind::invalidSize).message(), "Invalid terminal size");
    EXPECT_EQ(PTYError(PTYError::Kind::notImplemented).message(), "PTY functionality not yet implemented");
}

// /bin/sh reading commands from its standard input pipe.
class PTYManagerTest : public ::testing::Test
{
protected:
    PTYManagerTest()
    {
        // Output may be cut anywhere, so the chunks are joined before anything is searched in
        // them.
        m_manager.onOutput = [this](const QByteArray& chunk) { m_output += chunk; };
        m_manager.onDirectoryChange = [this](const QString& path) { m_reports.append(path); };
        m_manager.onExit = [this](qint32 status) { m_exits.append(status); };
    }
    // The callbacks write to members declared after m_manager, which are destroyed before it. The
    // shell's exit is therefore awaited while they still exist. Comparing with the earlier count
    // matters because a test may already have seen another shell exit.
    ~PTYManagerTest() override
    {
        if (!m_manager.isRunning())
            return;
        const qsizetype exits = m_exits.size();
        m_manager.stop();
        (void)QTest::qWaitFor([&] { return m_exits.size() > exits; }, kWait);
    }

    void startShell(const QMap<QString, QString>& environment = {})
    {
        m_manager.start("/bin/sh", {}, environment, m_home.path());
        // A failed ASSERT leaves this function but not the calling test.
        ASSERT_TRUE(m_manager.isRunning());
    }
    // Runs a line and waits for the marker it prints after it.
    bool run(const QByteArray& line)
    {
        // The number makes each marker new, so output of an earlier run cannot satisfy the wait.
        // The newline keeps "done-1" from matching "done-10". The shell reads from a pipe, which
        // does not echo, so the marker appears when the echo command has run.
        const QByteArray marker = "done-" + QByteArray::number(++m_marks);
        m_manager.write(line + "\necho " + marker + "\n");
        return QTest::qWaitFor([&] { return m_output.contains(marker + "\n"); }, kWait);
    }

    test::TempDir m_home;
    PTYManager m_manager{m_home.path()};
    QByteArray m_output;
    QStringList m_reports;
    QList<qint32> m_exits;
    int m_marks = 0;
};

TEST_F(PTYManagerTest, MissingShellIsRefusedAndNothingRuns)
{
    try {
        m_manager.start(m_home("no-shell"), {}, {}, std::nullopt);
        FAIL() << "started";
    } catch (const PTYError& error) {
        EXPECT_EQ(error.kind(), PTYError::Kind::shellNotFound);
        EXPECT_EQ(error.message(), "Shell not found at: " + m_home("no-shell"));
    }
    // A refused start leaves the manager as it was: not running and without a process id.
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_EQ(m_manager.shellPID(), 0);
}

TEST_F(PTYManagerTest, EnvironmentFolderAndTermAsGiven)
{
    // Set in the test's own process, to show that the shell inherits variables it was not given.
    qputenv("QM_PTY_INHERITED", "inherited");
    // The given HOME wins, but the given TERM must lose to xterm-256color. HOME does not decide
    // the starting folder either, as pwd shows below.
    startShell({{"TERM", "dumb"}, {"QM_PTY_GIVEN", "given"}, {"HOME", "/srv/x"}});
    EXPECT_GT(m_manager.shellPID(), 0);
    EXPECT_EQ(m_manager.currentDirectory(), m_home.path());
    ASSERT_TRUE(run("echo \"$TERM|$QM_PTY_GIVEN|$HOME|$QM_PTY_INHERITED|$(pwd)\"; echo oops >&2"));
    EXPECT_TRUE(m_output.contains("xterm-256color|given|/srv/x|inherited|" + m_home.path().toUtf8() + "\n"));
    EXPECT_TRUE(m_output.contains("oops\n"));
    qunsetenv("QM_PTY_INHERITED");
}

TEST_F(PTYManagerTest, FolderReportsEachChunkOnItsOwn)
{
    startShell();
    // In printf's format "%%" stands for one percent sign, so the report contains "%20", which is
    // decoded to a space. Waiting for the marker keeps the next report out of this one's chunk.
    ASSERT_TRUE(run("printf '\\033]7;file://host/tmp/My%%20Docs\\007'"));
    EXPECT_EQ(m_manager.currentDirectory(), "/tmp/My Docs");
    EXPECT_EQ(m_reports, QStringList{"/tmp/My Docs"});
    // The same folder again, this time ended by ESC and a backslash instead of BEL: it is
    // recognised but not reported twice.
    ASSERT_TRUE(run("printf '\\033]7;file://host/tmp/My%%20Docs\\033\\\\'"));
    EXPECT_EQ(m_reports.size(), 1);
    // The first report names the current folder: the chunk's later ones are not looked at.
    ASSERT_TRUE(run("printf '\\033]7;file://h/tmp/My%%20Docs\\007\\033]7;file://h/var\\007'"));
    EXPECT_EQ(m_manager.currentDirectory(), "/tmp/My Docs");
    // "#" and "?" are part of the name; a name that is not UTF-8 arrives whole.
    ASSERT_TRUE(run("printf '\\033]7;file://h/srv/a#b?c\\033\\\\'"));
    EXPECT_EQ(m_manager.currentDirectory(), "/srv/a#b?c");
    ASSERT_TRUE(run("printf '\\033]7;file:///srv/n%%FFx\\007'"));
    EXPECT_EQ(PathCodec::encode(m_manager.currentDirectory()), "/srv/n\xffx");
    // A report without a path still counts and leaves the current folder empty.
    ASSERT_TRUE(run("printf '\\033]7;file://h\\007'"));
    EXPECT_EQ(m_manager.currentDirectory(), "");
    // My Docs, a#b?c, the name with the raw byte, and the empty path.
    EXPECT_EQ(m_reports.size(), 4);
}

TEST_F(PTYManagerTest, QuotedFoldersReachTheShellAndControlCharactersNever)
{
    startShell();
    // The quote and the space would break a cd command that was not quoted properly.
    const QString odd = m_home("O'Brien dir");
    ASSERT_TRUE(QDir().mkpath(odd));
    m_manager.changeDirectory(odd);
    ASSERT_TRUE(run("pwd"));
    EXPECT_TRUE(m_output.contains(odd.toUtf8() + "\n"));
    // A name with Ctrl-U and a carriage return is never typed.
    const QString hostile = m_home("x\x15touch pwned\r");
    // The folder really exists, so a cd into it would work if it were typed.
    ASSERT_TRUE(QDir().mkpath(hostile));
    m_manager.changeDirectory(hostile);
    // Drops the earlier pwd output, which would otherwise satisfy the check below.
    m_output.clear();
    ASSERT_TRUE(run("pwd"));
    EXPECT_TRUE(m_output.contains(odd.toUtf8() + "\n"));
    // Had part of the name run as a command, the file would be in the shell's current folder,
    // which is still this one.
    EXPECT_FALSE(QFileInfo::exists(odd + "/pwned"));
}

TEST_F(PTYManagerTest, KeysAreWrittenAsTheirBytes)
{
    // head copies nine bytes and exits, which is exactly what follows: 1 for Ctrl-A, 2 for Alt-x,
    // 5 for F5 and 1 for the interrupt. A byte too few would leave it waiting.
    m_manager.start("/usr/bin/head", {"-c", "9"}, {}, std::nullopt);
    m_manager.sendKey(TerminalKey::ctrl("a"));
    m_manager.sendKey(TerminalKey::alt("x"));
    m_manager.sendKey(TerminalKey::key(Kind::f5));
    m_manager.sendInterrupt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_exits.isEmpty(); }, kWait));
    // Exit and output are awaited separately, as the exit may be reported before the last output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_output.size() == 9; }, kWait));
    EXPECT_EQ(m_output, "\x01\x1bx\x1b[15~\x03");
}

TEST_F(PTYManagerTest, SizeIsNominal)
{
    // Zero columns make the whole call void: the 40 rows are not taken either.
    m_manager.resize(0, 40);
    EXPECT_EQ(m_manager.columns(), 80);
    EXPECT_EQ(m_manager.rows(), 24);
    m_manager.resize(132, 50);
    EXPECT_EQ(m_manager.columns(), 132);
    EXPECT_EQ(m_manager.rows(), 50);
}

TEST_F(PTYManagerTest, StopEndsTheShellAndExitStillFollows)
{
    startShell();
    // Kept now, since shellPID() is 0 after stop().
    const qint32 pid = m_manager.shellPID();
    m_manager.stop();
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_EQ(m_manager.shellPID(), 0);
    // Writing to a stopped terminal must not throw.
    m_manager.write(QStringLiteral("echo after\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_exits.isEmpty(); }, kWait));
    // For a shell ended by a signal, the status is the signal's number.
    EXPECT_EQ(m_exits, QList<qint32>{SIGTERM});
    // Signal 0 sends nothing and just asks whether the process exists. A process that ended but
    // was not yet reaped would still be found.
    EXPECT_NE(::kill(pid, 0), 0);

    // The shell's own end: not running, status given.
    startShell();
    m_manager.write(QStringLiteral("exit 7\n"));
    // The first shell's status is still in the list, so the second makes two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_exits.size() == 2; }, kWait));
    EXPECT_EQ(m_exits.last(), 7);
    EXPECT_FALSE(m_manager.isRunning());
    EXPECT_EQ(m_manager.shellPID(), 0);
}

} // namespace
