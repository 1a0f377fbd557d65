/*
 * Runs real shell commands through quill.shell.exec and checks the exit code, both output streams,
 * the output cap, the time limit and what becomes of an answer nobody waits for any more. Commands
 * are refused unless PluginShellBridge::switchKey is set in the bed's defaults, so most tests set
 * it before activating the plug-in. Tables of commands go through runCases, whose script runs them
 * one after another and reports all results in a single "RESULT " rejection. The last test checks
 * that many waiting commands do not keep a file pane from being listed.
 */
#include "Quillmast/model/plugins/PluginHttpBridge.h"
#include "Quillmast/model/plugins/PluginShellBridge.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace pluginShellTest {

namespace {

using namespace std::chrono_literals;
using test::PluginTestBed;

// Runs each case in turn and settles into results[name]: the result with
// its texts summed up (they may hold a MiB), or the rejection.
const char* const kRunner = R"(
const results = {};
function summary(r) {
    const last = (t) => t.length ? t.charCodeAt(t.length - 1) : -1;
    return { exitCode: r.exitCode, stdout: r.stdout.length > 200 ? "" : r.stdout,
             stderr: r.stderr.length > 200 ? "" : r.stderr, stdoutLength: r.stdout.length,
             stdoutLast: last(r.stdout), truncated: r.truncated, timedOut: r.timedOut };
}
async function run(name, command) {
    try {
        results[name] = summary(await quill.shell.exec(command));
    } catch (e) {
        results[name] = { rejected: String(e), isText: typeof e === "string" };
    }
}
exports.activate = async () => {
    for (const [name, command] of Object.entries(CASES))
        await run(name, command);
    Promise.reject("RESULT " + JSON.stringify(results));
};
)";

// Puts the cases before the runner as the constant CASES, which its activate walks through. The
// text is JavaScript source for an object of name to command, not JSON, so a trailing comma is
// allowed.
QString runnerWith(const QString& cases)
{
    return QStringLiteral("const CASES = ") + cases + QStringLiteral(";\n") + QString::fromUtf8(kRunner);
}

// Installs, approves and activates the runner, then waits for its one report. The caller sets the
// switch first, or every case comes back as rejected.
QJsonObject runCases(PluginTestBed& bed, const QString& cases)
{
    bed.install(QStringLiteral("sh"), PluginTestBed::manifest(QStringLiteral("test.shell"), {"shell"}),
                runnerWith(cases));
    bed.discover();
    bed.approve(QStringLiteral("test.shell"), {"shell"});
    bed.activate(QStringLiteral("test.shell"));
    return bed.waitForResult(QStringLiteral("test.shell"));
}

// Changes only the time a command may take; the other limits keep their defaults.
ScriptLimits shellLimit(std::chrono::milliseconds limit)
{
    ScriptLimits limits;
    limits.shellCommandTime = limit;
    return limits;
}

}  // namespace

TEST(PluginShellTest, CommandsRunThroughTheShellWithTheirCodeAndBothStreams)
{
    PluginTestBed bed;
    bed.defaults->set(PluginShellBridge::switchKey, true);
    // 1048575 "a", then "é" cut in two by the cap.
    const QJsonObject r = runCases(bed, QStringLiteral(R"({
        exit3: "exit 3",
        streams: "echo out; echo err >&2; exit 1",
        twoMiB: "head -c 1048575 /dev/zero | tr '\\0' a; printf '\\303\\251'; head -c 1048576 /dev/zero",
        twoMiBError: "head -c 2097152 /dev/zero >&2; echo fine",
        invalid: "printf 'a\\377b'",
        dashX: "-x; echo ran",
        plusX: "+x; echo ran",
        stdinIsNull: "wc -c",
        nul: "echo a\u0000rm -rf x",
    })"));
    // A name or key that is missing gives an undefined value, which is why the checks for false
    // below pass true as their default.
    const auto field
        = [&r](const char* name, const char* key) { return r.value(name).toObject().value(key); };

    EXPECT_EQ(field("exit3", "exitCode").toInt(), 3);
    EXPECT_EQ(field("exit3", "stdout").toString(), "");
    EXPECT_EQ(field("exit3", "stderr").toString(), "");
    EXPECT_FALSE(field("exit3", "truncated").toBool(true));
    EXPECT_FALSE(field("exit3", "timedOut").toBool(true));
    EXPECT_EQ(field("streams", "exitCode").toInt(), 1);
    EXPECT_EQ(field("streams", "stdout").toString(), "out\n");
    EXPECT_EQ(field("streams", "stderr").toString(), "err\n");

    // The cap counts bytes: 1048575 letters and the first byte of "é" fill the 1048576 allowed.
    // The half character is decoded to one U+FFFD, so the text has 1048576 characters and ends in
    // 0xFFFD.
    EXPECT_EQ(field("twoMiB", "stdoutLength").toInt(), 1048576);
    EXPECT_EQ(field("twoMiB", "stdoutLast").toInt(), 0xFFFD);
    EXPECT_TRUE(field("twoMiB", "truncated").toBool());
    // A code of 0 shows that the command could write to its end: output past the cap is dropped
    // and does not break the command.
    EXPECT_EQ(field("twoMiB", "exitCode").toInt(), 0);
    // The flag is shared by both streams. Here stderr went over the cap, while stdout is complete.
    EXPECT_TRUE(field("twoMiBError", "truncated").toBool());
    EXPECT_EQ(field("twoMiBError", "stdout").toString(), "fine\n");

    // A byte that is not valid UTF-8 becomes one replacement character, and the text around it is
    // kept.
    EXPECT_EQ(field("invalid", "stdout").toString(), QStringLiteral(u"a\uFFFDb"));
    // Taken as commands, not as the shell's own options.
    EXPECT_EQ(field("dashX", "stdout").toString(), "ran\n");
    EXPECT_EQ(field("plusX", "stdout").toString(), "ran\n");
    // Input is empty and at its end, so wc counts 0 at once and does not wait. Some versions of wc
    // pad the number, hence the trimming.
    EXPECT_EQ(field("stdinIsNull", "stdout").toString().trimmed(), "0");
    // A C string ends at its first NUL, so the shell would have been given only "echo a". The
    // whole command is refused instead.
    EXPECT_EQ(field("nul", "rejected").toString(), "Shell command contains a NUL character");
    EXPECT_TRUE(field("nul", "isText").toBool());
}

TEST(PluginShellTest, TheSwitchIsReadAtEveryCallAndOffRunsNothing)
{
    PluginTestBed bed;
    // Both outcomes are reported with the same "TURN " prefix, so a single script serves the turn
    // with the switch off and the one with it on.
    const QString script = QStringLiteral(R"(
        exports.activate = () => quill.shell.exec('touch "$HOME/work/ran"').then(
            (r) => Promise.reject("TURN " + JSON.stringify({ exitCode: r.exitCode })),
            (e) => Promise.reject("TURN " + JSON.stringify({ rejected: e, isText: typeof e === "string" })));
    )");
    bed.install(QStringLiteral("sw"), PluginTestBed::manifest(QStringLiteral("test.switch"), {"shell"}),
                script);
    bed.discover();
    bed.approve(QStringLiteral("test.switch"), {"shell"});
    bed.activate(QStringLiteral("test.switch"));
    const QString off = bed.waitForError(QStringLiteral("test.switch"), QStringLiteral("TURN "));
    const QJsonObject refused = QJsonDocument::fromJson(off.mid(5).toUtf8()).object();
    EXPECT_EQ(refused.value("rejected").toString(),
              "Shell commands are disabled. Enable them in Settings > Plugins.");
    EXPECT_TRUE(refused.value("isText").toBool());
    // Lets work in the background finish first; a command started in spite of the switch would
    // have made its file by the time it is looked for.
    ASSERT_TRUE(PluginHttpBridge::waitForRequests(30000));
    EXPECT_FALSE(QFile::exists(bed.work(QStringLiteral("ran"))));

    bed.defaults->set(PluginShellBridge::switchKey, true);
    // Nothing is discovered or approved again. The plug-in is restarted only to run its activate
    // once more, now with the switch on.
    bed.deactivate(QStringLiteral("test.switch"));
    bed.activate(QStringLiteral("test.switch"));
    // The first turn's error is still recorded, so the longer prefix is needed to pick out the
    // second answer.
    const QString on = bed.waitForError(QStringLiteral("test.switch"), QStringLiteral("TURN {\"exitCode\""));
    EXPECT_EQ(QJsonDocument::fromJson(on.mid(5).toUtf8()).object().value("exitCode").toInt(-1), 0);
    EXPECT_TRUE(QFile::exists(bed.work(QStringLiteral("ran"))));
}

// The time limit shortened from ten minutes; the commands outlast it.
TEST(PluginShellTest, ACommandOverTheLimitIsStoppedWithItsGroupAndSaysSo)
{
    PluginTestBed bed(shellLimit(300ms));
    bed.defaults->set(PluginShellBridge::switchKey, true);
    const QJsonObject r = runCases(bed, QStringLiteral(R"({
        quiet: "sleep 700",
        noisy: "echo oops >&2; sleep 700",
        stubborn: "trap '' TERM; sleep 700",
    })"));
    const auto field
        = [&r](const char* name, const char* key) { return r.value(name).toObject().value(key); };
    for (const char* name : {"quiet", "noisy", "stubborn"})
        EXPECT_TRUE(field(name, "timedOut").toBool()) << name;
    // For a command ended by a signal, the exit code is the signal's number: 15 for SIGTERM here
    // and 9 for SIGKILL below.
    EXPECT_EQ(field("quiet", "exitCode").toInt(), SIGTERM);
    // The wording is fixed at ten minutes and does not follow the 300 ms set for this bed.
    EXPECT_EQ(field("quiet", "stderr").toString(), "Stopped after 10 minutes.");
    // The notice is added after what the command wrote, with a line feed between: "oops\n", then
    // "\n", then the notice. With empty stderr, as in the quiet case, it stands alone.
    EXPECT_EQ(field("noisy", "stderr").toString(), "oops\n\nStopped after 10 minutes.");
    // Killed once the grace after SIGTERM is over.
    EXPECT_EQ(field("stubborn", "exitCode").toInt(), SIGKILL);
}

TEST(PluginShellTest, AProcessLeftHoldingTheOutputDoesNotHoldTheAnswer)
{
    PluginTestBed bed;
    bed.defaults->set(PluginShellBridge::switchKey, true);
    const QString pidFile = bed.work(QStringLiteral("left.pid"));
    // The sleep left in the background inherits the output pipe and keeps it open after the shell
    // has exited. The answer therefore has to come from the shell's exit; waiting for the end of
    // the output would take until the time limit.
    const QJsonObject r = runCases(
        bed,
        QStringLiteral(R"({ left: "sleep 700 & echo $! > \"$HOME/work/left.pid\"; echo before; exit 2" })"));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int left = file.readAll().trimmed().toInt();
    // Has to come before the kill: toInt gives 0 for unreadable text, and kill with 0 would signal
    // the test's own process group.
    ASSERT_GT(left, 0);
    ::kill(left, SIGKILL);
    EXPECT_EQ(r.value("left").toObject().value("exitCode").toInt(), 2);
    EXPECT_EQ(r.value("left").toObject().value("stdout").toString(), "before\n");
    EXPECT_FALSE(r.value("left").toObject().value("timedOut").toBool(true));
}

TEST(PluginShellTest, APluginDeactivatedDuringACommandDropsItsAnswer)
{
    PluginTestBed bed;
    bed.defaults->set(PluginShellBridge::switchKey, true);
    // "asked" is stored while the script runs, "answered" only when the command's answer reaches
    // it, so the two keys tell how far the plug-in got.
    const QString script = QStringLiteral(R"(
        quill.shell.exec('echo done > "$HOME/work/done"').then((r) => quill.storage.set("answered", r.exitCode));
        quill.storage.set("asked", true);
    )");
    bed.install(QStringLiteral("gone"), PluginTestBed::manifest(QStringLiteral("test.gone"), {"shell"}),
                script);
    bed.discover();
    bed.approve(QStringLiteral("test.gone"), {"shell"});
    bed.activate(QStringLiteral("test.gone"));
    // Stored values are kept under "plugin.", the plug-in's id and the key. This one shows that
    // the script got past its exec call.
    ASSERT_TRUE(bed.defaults->contains(QStringLiteral("plugin.test.gone.asked")));
    // Nothing runs the event loop between the call and the deactivation.
    bed.deactivate(QStringLiteral("test.gone"));
    // First the command has to end, then the event loop must run once to deliver any answer still
    // queued. Without both, a missing "answered" would prove nothing.
    ASSERT_TRUE(PluginHttpBridge::waitForRequests(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bed.defaults->contains(QStringLiteral("plugin.test.gone.answered")));
    EXPECT_EQ(bed.state(QStringLiteral("test.gone")), PluginState::inactive);
    // The command itself was not stopped.
    EXPECT_TRUE(QFile::exists(bed.work(QStringLiteral("done"))));
}

class PluginShellListingTest : public test::PaneFixture
{
};

TEST_F(PluginShellListingTest, ManyWaitingCommandsLeaveAPaneListing)
{
    m_dir.file(QStringLiteral("listed/one.txt"), "1");
    m_dir.file(QStringLiteral("listed/two.txt"), "2");
    // Each command would sleep for ten minutes, so the limit of 3 s ends every one of them and
    // keeps the test short.
    PluginTestBed bed(shellLimit(3s));
    bed.defaults->set(PluginShellBridge::switchKey, true);
    bed.install(QStringLiteral("many"), PluginTestBed::manifest(QStringLiteral("test.many"), {"shell"}), R"(
        const all = [];
        for (let i = 0; i < 200; i++)
            all.push(quill.shell.exec("sleep 600"));
        Promise.all(all).then((rs) => Promise.reject("RESULT " + JSON.stringify(
            { count: rs.length, timedOut: rs.filter((r) => r.timedOut).length })));
    )");
    bed.discover();
    bed.approve(QStringLiteral("test.many"), {"shell"});
    bed.activate(QStringLiteral("test.many"));

    // The pane is listed while the commands are still waiting. If they took up the threads that a
    // listing needs, refresh would be held back until they ended.
    auto pane
        = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir(QStringLiteral("listed")));
    QCoro::waitFor(pane->refresh());
    QStringList listed = test::names(pane->items());
    // The order of the items is not the point here, so sorting keeps the comparison independent of
    // it.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"one.txt", "two.txt"}));

    // Two rounds of the shortened limit: the pool runs fewer at once than 200.
    const QString result = bed.waitForError(QStringLiteral("test.many"), QStringLiteral("RESULT "), 120000);
    const QJsonObject r = QJsonDocument::fromJson(result.mid(7).toUtf8()).object();
    EXPECT_EQ(r.value("count").toInt(), 200);
    // All 200 have to time out, including those that waited for a free place, so the limit applies
    // to commands started late as well.
    EXPECT_EQ(r.value("timedOut").toInt(), 200);
}

}  // namespace pluginShellTest
