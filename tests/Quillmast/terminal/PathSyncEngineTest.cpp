/*
 * Checks how folder changes are kept in step between a pane and a terminal, and how the command
 * history is stored, stepped through and searched. A pane move is typed into the shell, and a
 * folder report from the shell moves the pane. Each side's change comes back from the other as an
 * echo, which the engine must skip or the two would chase each other. Settings and history share
 * one defaults store, so several tests build a second object on it to see what was saved.
 */
#include "Quillmast/model/terminal/PathSyncEngine.h"
#include "Quillmast/model/terminal/PTYManager.h"
#include "Quillmast/model/terminal/TerminalHistory.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

namespace pathSyncEngineTest {

namespace {

constexpr int kWait = 20000;

using Direction = PathSyncEngine::SyncDirection;

class PathSyncEngineTest : public ::testing::Test
{
protected:
    test::TempDir m_home;
    // Needs m_home declared first, because its file path is taken from it during initialisation.
    UserDefaults m_defaults{m_home("defaults.json"), std::chrono::hours(24)};
};

TEST_F(PathSyncEngineTest, StoredSettingsAsRead)
{
    {
        PathSyncEngine engine(m_defaults);
        EXPECT_TRUE(engine.isSyncEnabled());
        EXPECT_EQ(engine.syncDirection(), Direction::bidirectional);
        // Creating the engine writes the default for the switch but leaves the direction unset.
        EXPECT_EQ(m_defaults.boolValue(PathSyncEngine::enabledKey), true);
        EXPECT_FALSE(m_defaults.contains(PathSyncEngine::directionKey));
    }
    struct Row
    {
        QVariant enabled;
        QVariant direction;
        bool expectedEnabled;
        Direction expectedDirection;
    };
    // Just a real boolean and the exact direction text are accepted. The text "no" and the number
    // 0 both fall back to enabled, and "terminal" in lower case falls back to bidirectional. The
    // bytes e2 86 92 are the arrow in UTF-8.
    const Row rows[] = {
        {false, QString::fromUtf8("Pane \xe2\x86\x92 Terminal"), false, Direction::paneToTerminal},
        {true, QString::fromUtf8("Terminal \xe2\x86\x92 Pane"), true, Direction::terminalToPane},
        {QString("no"), QString("bidirectional"), true, Direction::bidirectional},
        {qlonglong(0), QString::fromUtf8("terminal \xe2\x86\x92 pane"), true, Direction::bidirectional},
    };
    for (const Row& row : rows) {
        m_defaults.set(PathSyncEngine::enabledKey, row.enabled);
        m_defaults.set(PathSyncEngine::directionKey, row.direction);
        // Settings are read on creation, so each row needs a new engine.
        PathSyncEngine engine(m_defaults);
        EXPECT_EQ(engine.isSyncEnabled(), row.expectedEnabled) << row.direction.toString().toStdString();
        EXPECT_EQ(engine.syncDirection(), row.expectedDirection) << row.direction.toString().toStdString();
        // A value of the wrong type has been replaced in the store by the boolean in use.
        EXPECT_EQ(m_defaults.boolValue(PathSyncEngine::enabledKey), row.expectedEnabled);
    }
    EXPECT_EQ(PathSyncEngine::allCases(),
              (QList<Direction>{Direction::bidirectional, Direction::paneToTerminal, Direction::terminalToPane}));
    PathSyncEngine engine(m_defaults);
    engine.setSyncDirection(Direction::paneToTerminal);
    // Written by the setter itself, in the same text form that is accepted when read.
    EXPECT_EQ(m_defaults.string(PathSyncEngine::directionKey), QString::fromUtf8("Pane \xe2\x86\x92 Terminal"));
}

// A real /bin/sh on pipes: pane moves are typed into it, its reports move the pane.
class PathSyncShellTest : public PathSyncEngineTest
{
protected:
    PathSyncShellTest()
    {
        m_shell.onOutput = [this](const QByteArray& chunk) { m_output += chunk; };
        m_engine.onTerminalDirectoryChange = [this](const QString& path) { m_paneMoves.append(path); };
    }
    // The engine is disconnected first, so late output cannot move the pane. The shell's exit is
    // then awaited because m_output is declared after m_shell and is destroyed before it.
    ~PathSyncShellTest() override
    {
        m_engine.disconnectTerminal();
        if (!m_shell.isRunning())
            return;
        bool ended = false;
        m_shell.onExit = [&](qint32) { ended = true; };
        m_shell.stop();
        (void)QTest::qWaitFor([&] { return ended; }, kWait);
    }

    bool run(const QByteArray& line)
    {
        // A new number each time, so an earlier marker cannot end this wait.
        const QByteArray marker = "done-" + QByteArray::number(++m_marks);
        m_shell.write(line + "\necho " + marker + "\n");
        return QTest::qWaitFor([&] { return m_output.contains(marker + "\n"); }, kWait);
    }
    // Prints a folder report without changing the shell's real folder, so a later pwd tells
    // whether the engine typed a cd.
    bool report(const QString& path)
    {
        QByteArray quoted = path.toUtf8();
        // Closes the quotes, adds an escaped quote and opens them again: it's here becomes
        // 'it'\''s here' once wrapped.
        quoted.replace("'", "'\\''");
        return run("printf '\\033]7;file://h%s\\007' '" + quoted + "'");
    }

    PTYManager m_shell{m_home.path()};
    // Declared after m_shell, so the engine is destroyed while the shell object still exists.
    PathSyncEngine m_engine{m_defaults};
    QByteArray m_output;
    QStringList m_paneMoves;
    int m_marks = 0;
};

TEST_F(PathSyncShellTest, EachSideSkipsTheEchoOfTheOther)
{
    // A pane move before connecting still marks the next report as an echo.
    m_engine.paneDidNavigate("/tmp");
    m_shell.start("/bin/sh", {}, {}, m_home.path());
    m_engine.connectTerminal(m_shell);
    // Matches the pane's own move to /tmp, so it is taken as its echo.
    ASSERT_TRUE(report("/tmp"));
    EXPECT_TRUE(m_paneMoves.isEmpty());

    ASSERT_TRUE(report("/var"));
    EXPECT_EQ(m_paneMoves, QStringList{"/var"});
    // The pane's resulting move is the echo: nothing typed.
    m_engine.paneDidNavigate("/var");
    m_output.clear();
    ASSERT_TRUE(run("pwd"));
    // Still the home folder: a cd to /var would have shown up here.
    EXPECT_TRUE(m_output.contains(m_home.path().toUtf8() + "\n"));

    const QString folder = m_home("it's here");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A move the terminal did not cause, so this one is typed.
    m_engine.paneDidNavigate(folder);
    m_output.clear();
    ASSERT_TRUE(run("pwd"));
    EXPECT_TRUE(m_output.contains(folder.toUtf8() + "\n"));
    // The shell confirms the folder the pane is already in; the list of pane moves must not grow.
    ASSERT_TRUE(report(folder));
    EXPECT_EQ(m_paneMoves, QStringList{"/var"});
}

TEST_F(PathSyncShellTest, DirectionAndSwitchStopEitherSide)
{
    m_shell.start("/bin/sh", {}, {}, m_home.path());
    m_engine.connectTerminal(m_shell);
    m_engine.setSyncDirection(Direction::paneToTerminal);
    // In this direction the terminal's reports do not reach the pane.
    ASSERT_TRUE(report("/srv"));
    EXPECT_TRUE(m_paneMoves.isEmpty());

    m_engine.setSyncDirection(Direction::terminalToPane);
    m_engine.paneDidNavigate("/");
    m_output.clear();
    ASSERT_TRUE(run("pwd"));
    // The pane's move to "/" was not typed.
    EXPECT_TRUE(m_output.contains(m_home.path().toUtf8() + "\n"));
    // Neither stop set a flag: the next report goes through.
    ASSERT_TRUE(report("/usr"));
    EXPECT_EQ(m_paneMoves, QStringList{"/usr"});

    m_engine.setSyncEnabled(false);
    EXPECT_EQ(m_defaults.boolValue(PathSyncEngine::enabledKey), false);
    ASSERT_TRUE(report("/opt"));
    EXPECT_EQ(m_paneMoves, QStringList{"/usr"});
    // Disconnecting before switching sync back on shows that the missing connection alone stops
    // the report, as the direction would let it through.
    m_engine.disconnectTerminal();
    m_engine.setSyncEnabled(true);
    ASSERT_TRUE(report("/etc"));
    EXPECT_EQ(m_paneMoves, QStringList{"/usr"});
}

TEST_F(PathSyncEngineTest, HistoryRecordsNavigatesAndSearches)
{
    TerminalHistory history(m_defaults);
    // With no entries there is nothing to step to in either direction.
    EXPECT_FALSE(history.previousCommand());
    EXPECT_FALSE(history.nextCommand());
    for (const QString& command : {"A", "A", "", "B", "A", " "})
        history.addCommand(command);
    // The second "A" repeats the entry before it and the empty command is dropped. The later "A"
    // stays because "B" lies between, and a single space counts as a command.
    EXPECT_EQ(history.allHistory(), (QStringList{"A", "B", "A", " "}));

    TerminalHistory steps(m_defaults);
    // This object shares the store with the one above, so its entries have to go first.
    steps.clear();
    for (const QString& command : {"A", "B", "C"})
        steps.addCommand(command);
    EXPECT_EQ(steps.previousCommand(), "C");
    EXPECT_EQ(steps.previousCommand(), "B");
    EXPECT_EQ(steps.previousCommand(), "A");
    // At the oldest entry, stepping back stays there.
    EXPECT_EQ(steps.previousCommand(), "A");
    EXPECT_EQ(steps.nextCommand(), "B");
    EXPECT_EQ(steps.nextCommand(), "C");
    // Stepping past the newest entry gives nothing.
    EXPECT_FALSE(steps.nextCommand());

    steps.clear();
    // Alternates two commands, so the search has to skip every other entry.
    for (int index = 0; index < 25; ++index) {
        steps.addCommand("git " + QString::number(index));
        steps.addCommand("ls " + QString::number(index));
    }
    QStringList expected;
    // Of the 25 matches the last ten are expected, 15 to 24, oldest first.
    for (int index = 15; index < 25; ++index)
        expected.append("git " + QString::number(index));
    EXPECT_EQ(steps.search("git"), expected);
    EXPECT_EQ(steps.search("Git"), QStringList());
    // Empty text matches everything but is still limited to ten.
    EXPECT_EQ(steps.search("").size(), 10);
}

TEST_F(PathSyncEngineTest, HistoryIsStoredAndCapped)
{
    {
        TerminalHistory history(m_defaults);
        // Adds one command more than fits, from 0 to maxEntries, so "0" is pushed out and "1"
        // becomes the oldest.
        for (int index = 0; index <= TerminalHistory::maxEntries; ++index)
            history.addCommand(QString::number(index));
    }
    TerminalHistory loaded(m_defaults);
    ASSERT_EQ(loaded.allHistory().size(), TerminalHistory::maxEntries);
    EXPECT_EQ(loaded.allHistory().first(), "1");
    EXPECT_EQ(loaded.previousCommand(), QString::number(TerminalHistory::maxEntries));

    loaded.clear();
    // Clearing stores an empty list instead of removing the key.
    EXPECT_EQ(QJsonDocument::fromJson(*m_defaults.data(TerminalHistory::defaultsKey)).toJson(QJsonDocument::Compact),
              "[]");
    EXPECT_TRUE(TerminalHistory(m_defaults).allHistory().isEmpty());

    // An object, a list of numbers and text that is not JSON: each must load as an empty history.
    for (const QByteArray& bad : {QByteArray("{\"a\":1}"), QByteArray("[1,2]"), QByteArray("not json")}) {
        m_defaults.set(TerminalHistory::defaultsKey, bad);
        TerminalHistory history(m_defaults);
        EXPECT_TRUE(history.allHistory().isEmpty());
        EXPECT_FALSE(history.previousCommand());
    }
}

} // namespace

}  // namespace pathSyncEngineTest
