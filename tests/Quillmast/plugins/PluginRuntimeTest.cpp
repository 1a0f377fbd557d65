/*
 * Runs small scripts as plug-ins inside a PluginTestBed and checks what they can see, what their
 * file calls answer and how runaway or throwing ones are contained. The usual order is install,
 * discover, approve the permissions, activate, then wait, because approval has to be in place
 * before the script runs. A script reports back by rejecting a promise with "RESULT " and a JSON
 * text; the rejection is recorded as the plug-in's error, where the bed finds it. Console lines go
 * to stdout, so tests that check them start the capture before activation.
 */
#include "Quillmast/model/plugins/PluginManager.h"

#include "TessalCore/platform/AppPaths.h"
#include "tests/Quillmast/plugins/PluginTestBed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using test::PluginTestBed;

// Short limits keep the table quick; the guard is the same at 5 s and 512 MiB.
// The rows about memory keep the full time, so the heap's limit is met first.
ScriptLimits testLimits(std::chrono::milliseconds time)
{
    ScriptLimits limits;
    limits.time = time;
    // The cast comes first so that the shift is made in 64 bits: 96 << 20 is 100663296 bytes, or
    // 96 MiB.
    limits.heapBytes = qint64(96) << 20;
    return limits;
}

// Gives the resident memory of the whole test process, read from the Linux status file. The result
// is 0 when there is no VmRSS line.
qint64 residentBytes()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the figure in kB after the label: for "VmRSS:  2048 kB" the label's six
        // characters are dropped, "2048" is taken and the result is 2097152 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// --- the frame ---

TEST(PluginFrameTest, APluginWithoutPermissionsSeesTheFrameWithEmptyGatedObjects)
{
    PluginTestBed bed;
    // The script maps each name in quill to a number of keys if it is an object and to its plain
    // value if not, so apiLevel arrives as 3 and a gated object without its permission as 0.
    bed.install("p", PluginTestBed::manifest("test.frame"), R"(
        const shape = {};
        for (const name of Object.keys(quill)) shape[name] = typeof quill[name] === "object" ? Object.keys(quill[name]).length : quill[name];
        Promise.reject("RESULT " + JSON.stringify(shape));
    )");
    bed.discover();
    bed.activate("test.frame");
    const QJsonObject shape = bed.waitForResult("test.frame");
    // Two plain values, eight gated objects and five that are filled for everyone make 15. A name
    // added to quill has to be counted here too.
    EXPECT_EQ(shape.keys().size(), 15);
    EXPECT_EQ(shape.value("apiLevel").toInt(), 3);
    EXPECT_TRUE(shape.value("appVersion").isString());
    // The default of -1 tells a missing object from an empty one; a plain toInt() would give 0 for
    // both.
    for (const char* name : {"fs", "contextMenu", "clipboard", "http", "shell", "statusBar", "settings", "providers"})
        EXPECT_EQ(shape.value(name).toInt(-1), 0) << name;
    // Filled for every plug-in: no permission gates them, or the call tests it.
    EXPECT_EQ(shape.value("ui").toInt(), 6);
    EXPECT_EQ(shape.value("storage").toInt(), 2);
    EXPECT_EQ(shape.value("secrets").toInt(), 3);
    EXPECT_EQ(shape.value("events").toInt(), 3);
    EXPECT_EQ(shape.value("commands").toInt(), 2);
}

TEST(PluginFrameTest, WatchAloneInstallsNoFileFunctionsAndWriteInstallsThemAll)
{
    PluginTestBed bed;
    // Both plug-ins run the same script, so a difference in the answers can only come from the
    // permissions they were given.
    const char* script = R"(Promise.reject("RESULT " + JSON.stringify({ fs: Object.keys(quill.fs) }));)";
    bed.install("w", PluginTestBed::manifest("test.watch", {"fileSystem.watch"}), script);
    bed.install("r", PluginTestBed::manifest("test.write", {"fileSystem.write"}), script);
    bed.discover();
    bed.approve("test.watch", {"fileSystem.watch"});
    bed.approve("test.write", {"fileSystem.write"});
    bed.activate("test.watch");
    bed.activate("test.write");
    EXPECT_TRUE(bed.waitForResult("test.watch").value("fs").toArray().isEmpty());
    // Write access installs the reading functions as well. They are present but refuse at the
    // call, as APluginLackingAPermissionIsToldSoAtEveryCall shows.
    EXPECT_EQ(bed.waitForResult("test.write").value("fs").toArray().size(), 13);
}

TEST(PluginFrameTest, ConsoleWritesOneLineOfTheFirstArgumentWithControlsEscaped)
{
    PluginTestBed bed;
    bed.install("p", PluginTestBed::manifest("test.console"), R"(
        console.log("one", "two");
        console.warn("line\nbreak\u0007");
        console.error({ toString() { throw "no text"; } });
    )");
    bed.discover();
    // The script logs at its top level, during activation, so the capture has to be running by
    // then.
    testing::internal::CaptureStdout();
    bed.activate("test.console");
    const std::string out = testing::internal::GetCapturedStdout();
    // The second argument "two" is dropped. The line feed and the bell arrive as written escapes,
    // so one call can never look like two log lines. A value whose toString throws still gives its
    // line, with empty text.
    EXPECT_EQ(out, "[Plugin] one\n[Plugin WARN] line\\nbreak\\u0007\n[Plugin ERROR] \n");
}

// --- quill.fs ---

TEST(PluginFilesTest, EveryFileFunctionAnswersAsDocumented)
{
    PluginTestBed bed;
    bed.installFixture("files");
    bed.discover();
    bed.approve("test.files", {"fileSystem.read", "fileSystem.write", "fileSystem.watch"});
    testing::internal::CaptureStdout();
    bed.activate("test.files");
    const QJsonObject r = bed.waitForResult("test.files");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.value("readText").toObject().value("ok").toString(), "hello");
    EXPECT_EQ(r.value("read").toObject().value("ok").toString(), "aGVsbG8=");
    EXPECT_EQ(r.value("readBase64").toObject().value("ok").toString(), "AAEC");
    EXPECT_EQ(r.value("afterNotBase64").toObject().value("ok").toString(), "AAEC");
    const QJsonObject stat = r.value("stat").toObject().value("ok").toObject();
    EXPECT_EQ(stat.value("name").toString(), "a.txt");
    EXPECT_EQ(stat.value("size").toInt(), 5);
    EXPECT_FALSE(stat.value("isDirectory").toBool());
    // JSON has no undefined, so a call that resolves without a value is reported as the text
    // "undefined".
    EXPECT_EQ(r.value("mkdirAgain").toObject().value("ok").toString(), "undefined");
    const QJsonArray listing = r.value("ls").toObject().value("ok").toArray();
    ASSERT_EQ(listing.size(), 1);
    EXPECT_EQ(listing.first().toObject().value("name").toString(), "z");
    EXPECT_TRUE(listing.first().toObject().value("isDirectory").toBool());
    EXPECT_TRUE(r.value("exists").toObject().value("ok").toBool());
    // The default of true makes a missing answer fail; without it, no answer at all would pass as
    // "does not exist".
    EXPECT_FALSE(r.value("missing").toObject().value("ok").toBool(true));
    EXPECT_EQ(r.value("ssh").toObject().value("error").toString(), "Access denied: path is restricted for security");
    EXPECT_TRUE(r.value("readFolder").toObject().value("error").toString().startsWith("Is a directory"));
    EXPECT_EQ(r.value("rmHome").toObject().value("error").toString(), "Access denied: path is restricted for security");
    EXPECT_FALSE(r.value("goneAfterRm").toObject().value("ok").toBool(true));
    // Ids are numbered from 1 in the order the watches are made.
    EXPECT_EQ(r.value("watchIds").toArray(), (QJsonArray{"watch_1", "watch_2"}));
    EXPECT_EQ(r.value("event").toObject().value("type").toString(), "write");
    // The path is that of the folder work, not of an entry in it.
    EXPECT_TRUE(r.value("event").toObject().value("path").toString().endsWith("/work"));
    EXPECT_NE(out.find("[Plugin] Access denied: path is restricted for security"), std::string::npos);
    // An entry named x now lies in the trash, so removing is a move into the trash and not a
    // deletion.
    EXPECT_TRUE(QDir(AppPaths::trashFilesDir()).exists("x"));
}

TEST(PluginFilesTest, APluginLackingAPermissionIsToldSoAtEveryCall)
{
    PluginTestBed bed;
    bed.installFixture("bare");
    bed.discover();
    // Only writing is approved. That installs every file function, so the reading ones below can
    // be called and have to refuse by themselves.
    bed.approve("test.bare", {"fileSystem.write"});
    testing::internal::CaptureStdout();
    bed.activate("test.bare");
    const QJsonObject r = bed.waitForResult("test.bare");
    const std::string out = testing::internal::GetCapturedStdout();
    const QJsonObject calls = r.value("calls").toObject();
    // A refused read answers with a rejected promise, and the reason is a plain string and not an
    // Error object, which isText confirms.
    for (const char* name : {"fs.read", "fs.readText", "fs.stat", "fs.ls", "fs.exists", "fs.hash", "fs.du", "fs.metadata"}) {
        EXPECT_EQ(calls.value(name).toObject().value("rejected").toString(), "Permission denied: fileSystem.read") << name;
        EXPECT_TRUE(calls.value(name).toObject().value("isText").toBool()) << name;
    }
    EXPECT_EQ(calls.value("fs.write").toObject().value("ok").toString(), "undefined");
    // Watching has no promise to reject: the call returns undefined at once and the refusal shows
    // only in the log.
    EXPECT_EQ(calls.value("fs.watch").toObject().value("returned").toString(), "undefined");
    EXPECT_NE(out.find("[Plugin] Permission denied: fileSystem.watch\n"), std::string::npos);
    // These objects are empty without their permission, so the script fails on calling a function
    // that is not there, before any permission test could answer.
    for (const char* name :
         {"clipboard.read", "http.get", "http.fetch", "http.post", "shell.exec", "statusBar.create",
          "settings.get", "providers.register", "contextMenu.register"})
        EXPECT_TRUE(calls.value(name).toObject().value("threw").toString().startsWith("TypeError")) << name;
    for (const char* name : {"contextMenu", "clipboard", "http", "shell", "settings", "statusBar", "providers"})
        EXPECT_EQ(r.value("keys").toObject().value(name).toArray(), QJsonArray()) << name;
    // Calls that only show something return undefined even when refused; the log line checked
    // below is what tells the plug-in's author.
    for (const char* name : {"ui.notify", "ui.showReport", "ui.showTable"})
        EXPECT_EQ(calls.value(name).toObject().value("returned").toString(), "undefined") << name;
    // Calls that wait for the user's answer reject instead, so an awaiting script does not hang.
    for (const char* name : {"ui.showQuickPick", "ui.showInputBox", "ui.confirm"}) {
        EXPECT_EQ(calls.value(name).toObject().value("rejected").toString(), "Permission denied: dialogs") << name;
        EXPECT_TRUE(calls.value(name).toObject().value("isText").toBool()) << name;
    }
    EXPECT_NE(out.find("[Plugin test.bare] Permission denied: notifications \u2014 declare it"), std::string::npos);
    EXPECT_NE(out.find("[Plugin test.bare] Permission denied: dialogs \u2014 declare it"), std::string::npos);
    EXPECT_TRUE(QFile::exists(bed.work("bare.txt")));

    // Its menu item is offered, and running it finds no handler to call.
    ASSERT_EQ(bed.manager->getContextMenuItems({}).size(), 1);
    testing::internal::CaptureStdout();
    bed.manager->executeContextMenuAction(QStringLiteral("test.bare.item"), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ContextMenu] No handler for action test.bare.item\n");
}

// One thread keeps turning work/swap from a folder into a link to .ssh and back while the plug-in
// reads and writes through that name. A path tested first and opened later could pass as a folder
// and then be followed through the link. The test demands that no timing of the two lets the key
// be read or changed, or a new file be planted beside it.
TEST(PluginFilesTest, ALinkSwappedIntoSshNeverLetsAPluginReadOrChangeIt)
{
    PluginTestBed bed;
    const QString ssh = bed.home.path() + "/.ssh";
    QDir().mkpath(ssh);
    QFile key(ssh + "/id_rsa");
    key.open(QIODevice::WriteOnly);
    key.write("secret");
    key.close();
    // The loop is started without being awaited, so activate returns at once. Refusals and missing
    // paths are normal while the name is being swapped, so each call swallows its own error.
    // Deactivation sets the flag that ends the loop after its current round.
    bed.install("p", PluginTestBed::manifest("test.race", {"fileSystem.read", "fileSystem.write"}), R"(
        let round = 0, leaked = 0;
        async function loop() {
            for (;;) {
                round++;
                try { if ((await quill.fs.readText("~/work/swap/id_rsa")) === "secret") leaked++; } catch (e) {}
                try { await quill.fs.write("~/work/swap/id_rsa", "changed"); } catch (e) {}
                try { await quill.fs.write("~/work/swap/new.txt", "planted"); } catch (e) {}
                if (round % 50 === 0) console.log("round " + round + " leaked " + leaked);
                if (globalThis.stop) break;
            }
        }
        exports.activate = () => { loop(); };
        exports.deactivate = () => { globalThis.stop = true; };
    )");
    bed.discover();
    bed.approve("test.race", {"fileSystem.read", "fileSystem.write"});
    // Written by the test's thread and read by the swapper, hence atomic.
    std::atomic<bool> running{true};
    const QString swap = bed.work("swap");
    std::thread swapper([&] {
        const QString aside = bed.work("swap-aside");
        while (running) {
            // One turn makes a real folder, moves it aside, puts the link in its place, and then
            // removes both. QFile::remove takes away the link and not what it points to. The moved
            // folder may hold files the plug-in has just written, so it is removed with its
            // content; that also frees the name for the next turn's rename.
            QDir().mkpath(swap);
            QFile::rename(swap, aside);
            QFile::link(ssh, swap);
            QFile::remove(swap);
            QDir(aside).removeRecursively();
        }
    });
    testing::internal::CaptureStdout();
    bed.activate("test.race");
    QElapsedTimer clock;
    clock.start();
    // Ten seconds of swapping while the plug-in reads and writes through the swapped name.
    (void)QTest::qWaitFor([&] { return clock.elapsed() > 10000; }, 11000);
    // The swapper uses locals of this test by reference, and .ssh must be at rest before it is
    // inspected, so the thread is ended and joined first.
    running = false;
    swapper.join();
    bed.deactivate("test.race");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("leaked 1"), std::string::npos);
    // Shows that the plug-in really got through at least 50 rounds; otherwise a loop that never
    // ran would pass. The space after 50 keeps "round 500" from matching.
    EXPECT_NE(out.find("round 50 "), std::string::npos);
    QFile after(ssh + "/id_rsa");
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), "secret");
    // Hidden entries are listed too, so a planted new.txt or a leftover temporary file would show
    // up.
    EXPECT_EQ(QDir(ssh).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"id_rsa"});
}

// --- the guard ---

struct HostileCase
{
    // Names the script hostile/cases/<name>.js and, with its dashes replaced, the test itself.
    const char* name;
    // The plug-in's error: the stop's text, or the start of the recorded exception.
    const char* expected;
    // True if the guard has to end the plug-in, which leaves it in the error state; false if the
    // exception is only recorded and the plug-in stays active.
    bool stopped;
    // The guard's time limit for this row.
    std::chrono::milliseconds time{1000};
};

class PluginGuardTest : public ::testing::TestWithParam<HostileCase>
{
};

// Runs one hostile script beside a harmless neighbour. First the hostile plug-in's error and state
// are checked, then that the event loop still turns, that the neighbour can be reloaded and still
// reads files, and that the process has not kept the memory. Each row has its own bed, so nothing
// carries over to the next.
TEST_P(PluginGuardTest, ARunawayPluginIsStoppedOrRecordedAndTheAppGoesOn)
{
    const HostileCase& c = GetParam();
    PluginTestBed bed(testLimits(c.time));
    // Takes the hostile fixture with the script of this row, for example
    // hostile/cases/deep-recursion.js.
    bed.installFixture("hostile", PluginTestBed::fixtureText(QStringLiteral("hostile/cases/") + c.name + ".js"));
    bed.install("n", PluginTestBed::manifest("test.neighbour", {"fileSystem.read"}), R"(
        exports.activate = () => {
            quill.fs.exists("~/work").then((found) => Promise.reject("RESULT " + JSON.stringify({ found })));
        };
    )");
    bed.discover();
    bed.approve("test.hostile", {"fileSystem.read", "fileSystem.watch", "shell", "network"});
    bed.approve("test.neighbour", {"fileSystem.read"});
    // The neighbour is already running when the hostile script starts, so it is exposed to
    // whatever that one does.
    bed.activate("test.neighbour");

    testing::internal::CaptureStdout();
    bed.activate("test.hostile");
    // Callbacks of watches come from a change under ~/work.
    QFile touched(bed.work("touched.txt"));
    touched.open(QIODevice::WriteOnly);
    touched.write("x");
    touched.close();
    const QString error = bed.waitForError("test.hostile", QString::fromUtf8(c.expected), 20000);
    testing::internal::GetCapturedStdout();
    // Only the start is compared. Rows that expect just "Plugin stopped: " leave open whether the
    // time or the memory limit is met first.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.expected)))
        << c.name << ": " << bed.errors.value("test.hostile").join(" | ").toStdString();
    EXPECT_EQ(bed.state("test.hostile"), c.stopped ? PluginState::error : PluginState::active) << c.name;

    bool ticked = false;
    // A timer of 0 ms fires only when control is back in the event loop, so this fails if the
    // hostile script still holds the thread.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 5000));
    QCoro::waitFor(bed.manager->reloadPlugin("test.neighbour"));
    EXPECT_EQ(bed.state("test.neighbour"), PluginState::active);
    EXPECT_TRUE(bed.waitForResult("test.neighbour").value("found").toBool());
    // The bound is 3 GiB for the whole process, far above the 96 MiB heap limit, so it catches
    // only memory that grows without check.
    EXPECT_LT(residentBytes(), qint64(3) << 30);
}

// The expected texts name 5 seconds and 512 MiB although testLimits sets other values: the wording
// of a stop is fixed and does not follow the limits in force. Rows that must meet the heap limit
// first pass 5000 ms, since one second might run out before the heap is full.
INSTANTIATE_TEST_SUITE_P(
    Hostile, PluginGuardTest,
    ::testing::Values(HostileCase{"top-level-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"activate-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"watch-callback-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"promise-reaction-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"tostring-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"promise-chain", "Plugin stopped: ", true},
                      HostileCase{"await-loop", "Plugin stopped: ", true},
                      HostileCase{"await-null-loop", "Plugin stopped: ran longer than 5 seconds", true},
                      HostileCase{"activate-await-null-loop", "Plugin stopped: ran longer than 5 seconds", true,
                                  std::chrono::milliseconds(5000)},
                      HostileCase{"allocation", "Plugin stopped: used more than 512 MiB", true, std::chrono::milliseconds(5000)},
                      HostileCase{"allocation-in-promise-jobs", "Plugin stopped: ", true},
                      HostileCase{"buffer-allocation", "Plugin stopped: used more than 512 MiB", true,
                                  std::chrono::milliseconds(5000)},
                      HostileCase{"deep-recursion", "RangeError", false},
                      HostileCase{"throw-top-level", "Error: thrown at top level", false},
                      HostileCase{"throw-activate", "Error: thrown in activate", false},
                      HostileCase{"throw-reaction", "Error: thrown in a reaction", false},
                      HostileCase{"throw-watch", "Error: thrown in a watch", false},
                      HostileCase{"throw-settlement", "Error: thrown in a settlement", false},
                      HostileCase{"throw-shell", "Error: thrown in a shell callback", false},
                      HostileCase{"throw-http", "Error: thrown in an http callback", false},
                      HostileCase{"replaced-globals", "Error: after replacing: undefined", false}),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
        // GoogleTest does not accept dashes in the names of parameterised tests, so
        // "top-level-loop" becomes "top_level_loop".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
