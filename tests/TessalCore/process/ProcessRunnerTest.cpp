/*
 * Runs real child processes, mostly short /bin/sh scripts, and checks what the runner hands back:
 * the captured bytes, the exit code or signal, the reason for a stop, or the TessalError it
 * throws. A test fills a ProcessRequest, passes it to ProcessRunner::run() and inspects the
 * ProcessResult. A time-out makes run() throw, while runToEnd() returns it as a value in
 * stoppedBy. Scripts that leave a background member write its pid to a file or FIFO, so the test
 * can wait for that process or kill it.
 */
#include "TessalCore/process/ProcessRunner.h"

#include "TessalCore/core/ByteStream.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/transfer/ChildProcessHandle.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/support/ProcessEnd.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace processRunnerTest {

namespace {

using namespace std::chrono_literals;

// Long enough for any machine to end a signalled process; never waited out.
constexpr auto kPatience = 30s;

// The extra "sh" after the script becomes $0, so the first entry of arguments is $1 in the script.
// For example, shell("touch \"$1\"", {"f"}) runs /bin/sh -c 'touch "$1"' sh f. Without it the
// first argument would be lost to $0.
ProcessRequest shell(const QString& script, const QStringList& arguments = {})
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments;
    return request;
}

// Returns the kind of error the run throws. A run that returns normally is recorded as a failure
// here, but ADD_FAILURE does not leave the function, so a value still has to be returned.
TessalError::Kind failureOf(const ProcessRequest& request)
{
    try {
        ProcessRunner::run(request);
    } catch (const TessalError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the run did not fail";
    return TessalError::Kind::unknown;
}

using test::endsWithinPatience;

// Gives -1 when the file cannot be opened and 0 when its text is no number; trimmed() takes off
// the newline that echo adds. Callers must insist on a value above 0 before using it: kill() reads
// 0 as the caller's own group and -1 as every process it may signal.
pid_t pidIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return pid_t(file.readAll().trimmed().toInt());
}

}  // namespace

TEST(ProcessRunner, PassesEveryArgumentUnchangedWithoutAShell)
{
    const QStringList arguments{QStringLiteral("two words"),
                                QStringLiteral("it's"),
                                QStringLiteral("\"quoted\""),
                                QStringLiteral("a; rm -rf /"),
                                QStringLiteral("$(echo hi) `id`"),
                                QStringLiteral("*"),
                                QStringLiteral(""),
                                QStringLiteral("-n"),
                                QStringLiteral("| > x & y"),
                                QStringLiteral("ünïcödé\nnewline")};
    ProcessRequest request;
    request.program = QStringLiteral("/usr/bin/printf");
    // printf repeats its format until the arguments are used up, so each one comes back followed
    // by a NUL byte. No argument can contain NUL, which keeps the borders clear even for the empty
    // argument and the one with a newline.
    request.arguments = QStringList{QStringLiteral("%s\\0")} + arguments;
    const ProcessResult result = ProcessRunner::run(request);
    ASSERT_TRUE(result.succeeded());
    QStringList printed = QString::fromUtf8(result.standardOutput).split(QChar(0));
    // The NUL after the last argument leaves an empty string behind it: ten arguments split into
    // eleven pieces. It is taken off before the lists are compared.
    ASSERT_EQ(printed.takeLast(), QString());
    EXPECT_EQ(printed, arguments);
}

TEST(ProcessRunner, DrainsLargeStandardOutputAndErrorTogether)
{
    // Error first: a runner that read only the output would stall on a full pipe.
    const ProcessResult result
        = ProcessRunner::run(shell(QStringLiteral("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; "
                                                  "head -c 1000000 /dev/zero >&2")));
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput.size(), 2000000);
    // The two writes to standard error add up, 3000000 + 1000000, with the output written between
    // them.
    EXPECT_EQ(result.standardError.size(), 4000000);
}

TEST(ProcessRunner, AnOutputLimitEndsAChildThatWritesWithoutEnd)
{
    ProcessRequest request = shell(QStringLiteral("exec yes"));
    // yes never ends by itself and no time-out is set, so only this limit can finish the run.
    request.outputLimit = 1000000;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::outputLimit);
    // The run is stopped once the limit is passed, not when it is reached, and the bytes read up
    // to then are kept.
    EXPECT_GT(result.standardOutput.size(), 1000000);
    // Over by at most one read.
    EXPECT_LE(result.standardOutput.size(), 1000000 + 1024 * 1024);
    EXPECT_TRUE(result.standardOutput.startsWith("y\ny\n"));
}

TEST(ProcessRunner, OutputIntoAFileNeverPassesThroughTheCaller)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("out.bin"));
    // O_EXCL makes sure the file is new, so its final size counts only this run. With O_CLOEXEC
    // the descriptor does not stay open in the child under its own number. The test opened it and
    // closes it itself after the run.
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ProcessRequest request = shell(QStringLiteral("head -c 3000000 /dev/zero; echo trouble >&2"));
    request.outputFile = fd;
    qsizetype handedOn = 0;
    // Counts bytes that reach the callback. The sum must stay 0, since the child writes straight
    // into the file; standard error is still captured as usual.
    request.onOutput = [&](const QByteArray& piece) { handedOn += piece.size(); };
    const ProcessResult result = ProcessRunner::run(request);
    ::close(fd);
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.standardOutput.isEmpty());
    EXPECT_EQ(handedOn, 0);
    EXPECT_EQ(result.standardError, QByteArray("trouble\n"));
    EXPECT_EQ(QFileInfo(path).size(), 3000000);
}

TEST(ProcessRunner, TicksWhileTheChildRuns)
{
    test::TempDir dir;
    const QString flag = dir(QStringLiteral("flag"));
    // The child waits for a file that only a tick makes: the run ends only when ticks come.
    ProcessRequest request = shell(QStringLiteral("while [ ! -e \"$1\" ]; do sleep 0.01; done"), {flag});
    // Far shorter than the default test patience, so the first tick comes soon after the start.
    request.tickInterval = 5ms;
    int ticks = 0;
    request.onTick = [&] {
        // Opening for writing creates the file, and the temporary QFile closes it again at once.
        // Later ticks only count.
        if (++ticks == 1)
            QFile(flag).open(QIODevice::WriteOnly);
    };
    // Turns missing ticks into a time-out error; the script would otherwise loop for ever.
    request.timeout = kPatience;
    EXPECT_TRUE(ProcessRunner::run(request).succeeded());
    EXPECT_GE(ticks, 1);
}

// An interval far longer than the run: only the first line and, once the
// child ended, all the rest are read.
TEST(ProcessRunner, AnOutputIntervalGathersLinesIntoFewReads)
{
    ProcessRequest request
        = shell(QStringLiteral("i=1; while [ $i -le 300 ]; do echo \"line $i\"; i=$((i + 1)); done"));
    request.outputInterval = 1h;
    // The bytes then go only to onOutput, so received is the one place where they are gathered.
    request.keepOutput = false;
    QByteArray received;
    int reads = 0;
    request.onOutput = [&](const QByteArray& piece) {
        received += piece;
        ++reads;
    };
    EXPECT_TRUE(ProcessRunner::run(request).succeeded());
    QByteArray expected;
    // Nine lines of 7 bytes, 90 of 8 and 201 of 9 make 2592 bytes. That fits into a pipe of the
    // usual 64 KiB, so the child can write everything and end without waiting for a read.
    for (int i = 1; i <= 300; ++i)
        expected += "line " + QByteArray::number(i) + '\n';
    EXPECT_EQ(received, expected);
    // One read for the first line and one for the rest. Reading whenever bytes arrive could take
    // many more.
    EXPECT_LE(reads, 2);
}

// More than a pipe holds: the child waits for each read and loses nothing.
TEST(ProcessRunner, AnOutputIntervalLosesNothingOfAFullPipe)
{
    ProcessRequest request = shell(QStringLiteral("head -c 3000000 /dev/zero; echo done >&2"));
    // With a pipe of 64 KiB, 3000000 bytes fill it about 46 times over, so the child blocks again
    // and again until the next read makes room.
    request.outputInterval = 1ms;
    request.timeout = kPatience;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded());
    // Compares the contents as well as the length, so a gap or a stray byte would show.
    EXPECT_EQ(result.standardOutput, QByteArray(3000000, '\0'));
    EXPECT_EQ(result.standardError, QByteArray("done\n"));
}

TEST(ProcessRunner, OutputWithinTheLimitEndsAsUsual)
{
    ProcessRequest request = shell(QStringLiteral("head -c 1000 /dev/zero"));
    // Exactly as many bytes as the child writes. Reaching the limit is no stop; only the byte
    // after it would be.
    request.outputLimit = 1000;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::none);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.standardOutput.size(), 1000);
}

TEST(ProcessRunner, DeliversInputBytesAndOtherwiseReadsDevNull)
{
    // 3 MiB is more than the pipes hold, so input and output have to move in turn. Writing all the
    // input first would hang: cat stops reading while nobody takes its output.
    QByteArray input(3 * 1024 * 1024, '\0');
    // Since 7 is odd, 256 bytes in a row take on all 256 values, among them NUL and bytes that are
    // not valid UTF-8.
    for (qsizetype i = 0; i < input.size(); ++i)
        input[i] = char(i * 7);
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    request.input = input;
    EXPECT_EQ(ProcessRunner::run(request).standardOutput, input);

    // With no input set, cat must meet the end of its input at once. If it inherited the test's
    // own standard input, it could wait there for ever.
    request.input.reset();
    const ProcessResult empty = ProcessRunner::run(request);
    EXPECT_TRUE(empty.succeeded());
    EXPECT_TRUE(empty.standardOutput.isEmpty());
}

TEST(ProcessRunner, TakesInputPieceByPieceFromASource)
{
    QByteArray expected;
    int asked = 0;
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    // An empty array means the end of the input, so a source must not return one while it has more
    // to give.
    request.inputSource = [&]() -> QByteArray {
        // Pieces larger than the pipe holds, then the end.
        if (++asked > 5)
            return {};
        // asked has already been raised, so the five pieces consist of 'b' to 'f'. A different
        // letter for each makes a lost, repeated or swapped piece visible.
        const QByteArray piece(300 * 1024, char('a' + asked));
        expected += piece;
        return piece;
    };
    EXPECT_EQ(ProcessRunner::run(request).standardOutput, expected);
    // Five pieces and the one call that gave the end; the source is not asked again afterwards.
    EXPECT_EQ(asked, 6);

    // A child that stops reading ends the asking.
    int given = 0;
    // head takes its 10 bytes and the shell exits, which leaves the pipe without a reader while
    // the source still has data.
    ProcessRequest quitter = shell(QStringLiteral("head -c 10 >/dev/null; exit 3"));
    quitter.inputSource = [&] {
        ++given;
        return QByteArray(1024 * 1024, 'x');
    };
    // The child's own exit code must come back, not an error about the input that could not be
    // written.
    EXPECT_EQ(ProcessRunner::run(quitter).exitCode, 3);
    // This source never returns the end, so the count stays small only if the runner stops asking
    // once the child no longer reads.
    EXPECT_LT(given, 100);
}

TEST(ProcessRunner, ConversesWithAChildThatAnswersEachLine)
{
    // Each answer leads to the next question, larger than a pipe holds;
    // no answer closes the input and the child ends.
    ProcessRequest request
        = shell(QStringLiteral("while read -r line; do echo \"got ${#line}\"; done; echo bye"));
    request.input = QByteArray("first\n");
    QByteArray heard;
    int rounds = 0;
    // The return value has three meanings: bytes are sent to the child, an empty array sends
    // nothing yet, and nullopt closes the child's input.
    request.reply = [&](const QByteArray& output) -> std::optional<QByteArray> {
        heard += output;
        // One answer may arrive in several pieces. The child writes a single line for each
        // question, so a newline at the end means the answer is complete.
        if (!heard.endsWith('\n'))
            return QByteArray();
        // "first" gives "got 5" in round 1, and each question of 200 * 1024 = 204800 characters
        // gives "got 204800" in rounds 2 and 3. The third round ends the talk; read then fails in
        // the script and its loop is over.
        if (++rounds == 3)
            return std::nullopt;
        return QByteArray(200 * 1024, 'x') + '\n';
    };
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(heard, QByteArray("got 5\ngot 204800\ngot 204800\n"));
    EXPECT_EQ(rounds, 3);
    // What the child wrote once its input was closed is kept all the same.
    EXPECT_EQ(result.standardOutput, heard + "bye\n");
}

// The two choices that decide who else refers to a piece after the callback: the result, the
// taker, both or neither. The suite runs all four combinations.
struct OutputTaking
{
    // Passed on to the request; when false, standardOutput must stay empty.
    bool keepOutput;
    // The taker holds on to every piece, as a queue to another thread would.
    bool holdsPieces;
};

class ProcessRunnerOutputPieces : public ::testing::TestWithParam<OutputTaking>
{
};

// The runner reads the next piece into the buffer of the last one when it
// can: a piece the taker still holds must keep its bytes.
TEST_P(ProcessRunnerOutputPieces, HandsOnEveryByteOnceInOrder)
{
    // The odd length is no multiple of an even chunk size, so the end of the data need not fall on
    // the edge of a chunk.
    QByteArray input(9 * 1024 * 1024 + 17, '\0');
    // i * 31 alone would repeat every 256 bytes. Mixing in i >> 12 changes the pattern every 4096
    // bytes: byte 0 is 0 and byte 4096 is 1, so neighbouring blocks cannot be swapped unnoticed.
    for (qsizetype i = 0; i < input.size(); ++i)
        input[i] = char((i * 31) ^ (i >> 12));
    ProcessRequest request;
    request.program = QStringLiteral("cat");
    request.input = input;
    request.keepOutput = GetParam().keepOutput;
    QByteArray received;
    QList<QByteArray> held;
    request.onOutput = [&](const QByteArray& piece) {
        EXPECT_LE(piece.size(), ByteStream::chunkBytes);
        received += piece;
        if (GetParam().holdsPieces)
            held.append(piece);
    };
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded());
    // A failed EXPECT_EQ would print both arrays of 9 MiB; comparing them first prints only the
    // expression.
    EXPECT_TRUE(received == input);
    // Joined only after the run. A QByteArray copy shares its buffer, so a piece overwritten by a
    // later read would show up here, although received had copied the right bytes in time.
    if (GetParam().holdsPieces)
        EXPECT_TRUE(held.join() == input);
    EXPECT_TRUE(result.standardOutput == (GetParam().keepOutput ? input : QByteArray()));
}

INSTANTIATE_TEST_SUITE_P(Takers, ProcessRunnerOutputPieces,
                         ::testing::Values(OutputTaking{false, false}, OutputTaking{false, true},
                                           OutputTaking{true, false}, OutputTaking{true, true}));

TEST(ProcessRunner, ChildThatIgnoresItsInputDoesNotHurtTheCaller)
{
    ProcessRequest request = shell(QStringLiteral("exit 4"));
    // Much more than a pipe holds, and the child exits without reading. Writing to a pipe with no
    // reader raises SIGPIPE, which by default ends the writing process; the caller must survive
    // and still get exit code 4.
    request.input = QByteArray(8 * 1024 * 1024, 'x');
    EXPECT_EQ(ProcessRunner::run(request).exitCode, 4);
}

TEST(ProcessRunner, ReportsExitStatusOrSignal)
{
    // Only one of the two numbers carries the outcome. After a signal exitCode is -1, which no
    // real status from 0 to 255 can be mistaken for; after a normal exit signal is 0.
    struct Case
    {
        const char* script;
        int exitCode;
        int signal;
    };
    // $$ is the pid of the shell itself, so the last two scripts end the child by a signal.
    for (const Case& c : {Case{"exit 0", 0, 0}, Case{"exit 3", 3, 0}, Case{"exit 255", 255, 0},
                          Case{"kill -KILL $$", -1, SIGKILL}, Case{"kill -TERM $$", -1, SIGTERM}}) {
        const ProcessResult result = ProcessRunner::run(shell(QString::fromLatin1(c.script)));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.terminatingSignal, c.signal) << c.script;
        EXPECT_EQ(result.succeeded(), c.exitCode == 0) << c.script;
    }
}

TEST(ProcessRunner, AppliesWorkingFolderAndEnvironment)
{
    test::TempDir dir;
    ProcessRequest request = shell(QStringLiteral("pwd; printf '%s|%s' \"$QM_RUNNER_VALUE\" \"$HOME\""));
    request.workingDirectory = dir.mkdir(QStringLiteral("a folder"));
    // HOME is normally set in the caller already, so it shows that a value of the request wins
    // over the inherited one. The space and semicolon show that values are not split.
    request.environment = {{QStringLiteral("QM_RUNNER_VALUE"), QStringLiteral("x y;z")},
                           {QStringLiteral("HOME"), QStringLiteral("/elsewhere")}};
    const ProcessResult result = ProcessRunner::run(request);
    // The canonical path is expected because pwd prints the folder with symbolic links resolved,
    // and the temporary folder may lie behind one.
    EXPECT_EQ(QString::fromUtf8(result.standardOutput),
              QFileInfo(request.workingDirectory).canonicalFilePath() + QStringLiteral("\nx y;z|/elsewhere"));
}

TEST(ProcessRunner, NamesThatAreNotUtf8ReachTheChildAsTheirBytes)
{
    // Arguments, the working folder, a variable of the request and one
    // inherited from the caller: each must arrive exactly, byte for byte.
    test::TempDir dir;
    // The bytes e9 and ff do not form valid UTF-8, so the name is built and passed to mkdir() as
    // raw bytes rather than through a QString.
    const QByteArray folder = PathCodec::encode(dir.path()) + "/dir-\xe9\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // Set in this process, so the child can get it only by inheritance. It is removed right after
    // the run, before the checks that may leave the test early.
    ASSERT_EQ(::setenv("QM_RUNNER_INHERITED", "inherited-\xfe", 1), 0);
    // The first argument ends in the middle of a three-byte UTF-8 character. The second holds a
    // genuine U+FFFD, the character decoders often put in place of bad bytes, so it must not be
    // taken for one of those. "$@" prints both after the two variables.
    ProcessRequest request = shell(QStringLiteral("pwd; printf '%s\\0' \"$QM_RUNNER_OWN\" "
                                                  "\"$QM_RUNNER_INHERITED\" \"$@\""),
                                   {PathCodec::decode(QByteArrayView("half-\xe2\x82")),
                                    PathCodec::decode(QByteArrayView("x\xef\xbf\xbd"))});
    request.workingDirectory = PathCodec::decode(folder);
    request.environment = {{QStringLiteral("QM_RUNNER_OWN"), PathCodec::decode(QByteArrayView("own-\xe9"))}};
    const ProcessResult result = ProcessRunner::run(request);
    ::unsetenv("QM_RUNNER_INHERITED");
    ASSERT_TRUE(result.succeeded()) << result.standardError.toStdString();
    char real[PATH_MAX];
    ASSERT_NE(::realpath(folder.constData(), real), nullptr);
    // Each NUL is added as a single character, because a string literal converted to a QByteArray
    // ends at its first NUL.
    EXPECT_EQ(result.standardOutput,
              QByteArray(real) + "\nown-\xe9" + '\0' + "inherited-\xfe" + '\0' + "half-\xe2\x82" + '\0'
                  + "x\xef\xbf\xbd" + '\0');
}

TEST(ProcessRunner, StartsTheChildInItsOwnSessionWithDefaultSignals)
{
    // The application ignores SIGPIPE; its children must not inherit that.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    ProcessRequest request;
    request.program = QStringLiteral("/bin/cat");
    // /proc/self is the process that opens it, here cat, so both files describe the started tool.
    // The stat line comes first in the output.
    request.arguments = {QStringLiteral("/proc/self/stat"), QStringLiteral("/proc/self/status")};
    const ProcessResult result = ProcessRunner::run(request);
    // Put back before the checks, so that a failed ASSERT cannot leave SIGPIPE ignored for the
    // tests that follow.
    std::signal(SIGPIPE, previous);

    // The session is the guard's, the tool's parent, which leads it and the
    // tool's process group: none of this process.
    const QByteArray text = result.standardOutput;
    // The program name stands in parentheses and could contain spaces, so splitting starts behind
    // it. What remains is the state at 0, the parent at 1, the process group at 2 and the session
    // at 3.
    const QList<QByteArray> stat = text.mid(text.indexOf(')') + 2).split(' ');
    const QByteArray parent = stat.at(1);
    EXPECT_EQ(stat.at(3), parent) << "session id";
    EXPECT_EQ(stat.at(2), parent) << "process group";
    EXPECT_NE(stat.at(3).toInt(), ::getsid(0));
    const qsizetype ignored = text.indexOf("SigIgn:");
    ASSERT_GE(ignored, 0);
    // The 7 skips the length of "SigIgn:". The rest of the line is a hexadecimal mask of the
    // ignored signals.
    const quint64 mask
        = text.mid(ignored + 7, text.indexOf('\n', ignored) - ignored - 7).trimmed().toULongLong(nullptr, 16);
    // Signal n has bit n - 1. SIGPIPE is 13 on common Linux systems, so bit 12, 0x1000, must be
    // clear.
    EXPECT_EQ(mask & (quint64(1) << (SIGPIPE - 1)), 0u);
}

TEST(ProcessRunner, NamesWhatIsMissingWhenItCannotStart)
{
    test::TempDir dir;
    ProcessRequest missingProgram;
    missingProgram.program = dir(QStringLiteral("no-such-tool"));
    try {
        ProcessRunner::run(missingProgram);
        FAIL() << "started a missing program";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        // A missing program and a missing folder have the same kind; only the path tells the
        // caller which of them it was.
        EXPECT_EQ(error.path(), missingProgram.program);
    }
    ProcessRequest missingFolder = shell(QStringLiteral("exit 0"));
    missingFolder.workingDirectory = dir(QStringLiteral("gone"));
    try {
        ProcessRunner::run(missingFolder);
        FAIL() << "started in a missing folder";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::notFound);
        EXPECT_EQ(error.path(), missingFolder.workingDirectory);
    }
    ProcessRequest notExecutable;
    notExecutable.program = dir.file(QStringLiteral("plain.txt"), "echo hi\n");
    // The file exists but may not be executed, which must be told apart from a missing one.
    EXPECT_EQ(failureOf(notExecutable), TessalError::Kind::permissionDenied);
}

// A time-out ends the whole group: also a background member that holds the
// output pipe, and, with SIGKILL, members that ignore SIGTERM.
class ProcessRunnerTimeout : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ProcessRunnerTimeout, EndsTheWholeProcessGroup)
{
    test::TempDir dir;
    const QString pidFile = dir(QStringLiteral("member.pid"));
    // A signal ignored through trap '' stays ignored in the commands the shell starts, so with
    // that prefix both sleeps ignore SIGTERM too. $! is the pid of the background one.
    ProcessRequest request = shell(QString::fromLatin1(GetParam())
                                       + QStringLiteral(" sleep 1000 & echo $! > \"$1\"; sleep 1000"),
                                   {pidFile});
    request.timeout = 100ms;
    EXPECT_EQ(failureOf(request), TessalError::Kind::timeout);
    const pid_t member = pidIn(pidFile);
    ASSERT_GT(member, 0);
    // The member is a child of the shell, not of this process, so it cannot be waited for with
    // waitpid() and may end a little after run() has thrown.
    EXPECT_TRUE(endsWithinPatience(member));
}

INSTANTIATE_TEST_SUITE_P(Members, ProcessRunnerTimeout, ::testing::Values("", "trap '' TERM;"));

TEST(ProcessRunner, CancelThroughTheTokenEndsARunningChild)
{
    for (const char* prefix : {"", "trap '' TERM;"}) {
        test::TempDir dir;
        const QString fifo = dir.fifo(QStringLiteral("started"));
        auto token = std::make_shared<TransferCancellationToken>();
        const ProcessRequest request = shell(
            QString::fromLatin1(prefix) + QStringLiteral(" sleep 1000 & echo $! > \"$1\"; wait"), {fifo});
        // run() blocks until the child ends, so it needs a thread of its own, and the scope is
        // opened on that same thread. Token and request are captured by value, so the thread has
        // its own hold on both.
        auto running = std::async(std::launch::async, [token, request] {
            TransferScope scope(token, nullptr);
            return ProcessRunner::run(request);
        });
        // Opening the FIFO waits until the child has started and written.
        const pid_t member = pidIn(fifo);
        ASSERT_GT(member, 0) << prefix;
        // Cancelled only once the pid has arrived, so this meets a running child.
        // CancelledTokenStartsNothing covers a token cancelled before the start.
        token->cancel();
        try {
            // get() throws again here what the run threw on its own thread.
            running.get();
            ADD_FAILURE() << "a cancelled run returned normally: " << prefix;
        } catch (const TessalError& error) {
            EXPECT_EQ(error.kind(), TessalError::Kind::operationCancelled) << prefix;
        }
        EXPECT_TRUE(endsWithinPatience(member)) << prefix;
    }
}

TEST(ProcessRunner, CancelledTokenStartsNothing)
{
    test::TempDir dir;
    const QString marker = dir(QStringLiteral("ran"));
    auto token = std::make_shared<TransferCancellationToken>();
    token->cancel();
    TransferScope scope(token, nullptr);
    EXPECT_EQ(failureOf(shell(QStringLiteral("touch \"$1\""), {marker})),
              TessalError::Kind::operationCancelled);
    // The error kind alone could also come from a child that was started and then ended; the
    // missing file shows that the script did not run.
    EXPECT_FALSE(QFile::exists(marker));
}

// A cap per stream keeps the first bytes of each, reads the rest away so the
// child runs to its end, and says which stream lost bytes.
struct StreamCapCase
{
    const char* script;
    // Bytes kept of each stream: what the script writes, but no more than the cap of 1000. "err"
    // and its newline make 4.
    qsizetype outputSize;
    qsizetype errorSize;
    // True only if the stream wrote more than the cap, each stream judged by itself.
    bool outputDropped;
    bool errorDropped;
};

class ProcessRunnerStreamCap : public ::testing::TestWithParam<StreamCapCase>
{
};

TEST_P(ProcessRunnerStreamCap, KeepsTheFirstBytesOfEachStreamAndFlagsTheRest)
{
    const StreamCapCase& c = GetParam();
    ProcessRequest request = shell(QString::fromLatin1(c.script));
    request.streamCap = 1000;
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_TRUE(result.succeeded()) << c.script;
    // Unlike outputLimit, passing the cap does not stop the child, and the run still counts as a
    // success.
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::none);
    EXPECT_EQ(result.standardOutput.size(), c.outputSize) << c.script;
    EXPECT_EQ(result.standardError.size(), c.errorSize) << c.script;
    EXPECT_EQ(result.outputDropped, c.outputDropped) << c.script;
    EXPECT_EQ(result.errorDropped, c.errorDropped) << c.script;
    if (c.outputSize > 0)
        EXPECT_TRUE(result.standardOutput.startsWith("y\ny\n"));
}

// The last two cases mark the border: exactly 1000 bytes are kept whole and not flagged, while
// 1001 bytes keep 1000 and are flagged for the single byte lost.
INSTANTIATE_TEST_SUITE_P(
    Streams, ProcessRunnerStreamCap,
    ::testing::Values(StreamCapCase{"yes | head -c 3000000; echo err >&2", 1000, 4, true, false},
                      StreamCapCase{"yes | head -c 3000000 >&2; yes | head -c 10", 10, 1000, false, true},
                      StreamCapCase{"yes | head -c 1000; yes | head -c 1000 >&2", 1000, 1000, false, false},
                      StreamCapCase{"yes | head -c 1001; yes | head -c 5000000 >&2", 1000, 1000, true,
                                    true}));

TEST(ProcessRunner, ReadingEndsAfterTheChildWhenAProcessItLeftHoldsThePipe)
{
    test::TempDir dir;
    const QString pidFile = dir(QStringLiteral("member.pid"));
    // The background sleep inherits both output pipes, so they do not reach their end when the
    // shell exits with 4.
    ProcessRequest request = shell(
        QStringLiteral("sleep 1000 & echo $! > \"$1\"; echo before; echo problem >&2; exit 4"), {pidFile});
    // Bounds the reading after the shell's exit; waiting for the end of the pipes would take as
    // long as the sleep, 1000 seconds.
    request.readAfterExit = 200ms;
    const ProcessResult result = ProcessRunner::run(request);
    const pid_t member = pidIn(pidFile);
    // Must hold before the kill below, since a pid of 0 or -1 would hit other processes. The kill
    // comes before the checks on the result, so the sleep is gone even if one fails.
    ASSERT_GT(member, 0);
    ::kill(member, SIGKILL);
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::none);
    EXPECT_EQ(result.standardOutput, "before\n");
    EXPECT_EQ(result.standardError, "problem\n");
}

// After a time-out the group gets SIGTERM, and SIGKILL once the grace is over.
class ProcessRunnerGrace : public ::testing::TestWithParam<std::pair<const char*, int>>
{
};

TEST_P(ProcessRunnerGrace, AChildIgnoringTerminationIsKilledAfterTheGrace)
{
    ProcessRequest request = shell(QString::fromLatin1(GetParam().first) + QStringLiteral(" sleep 1000"));
    request.timeout = 100ms;
    request.terminateGrace = 100ms;
    // run() would throw on the time-out; runToEnd() returns the result, which is needed here to
    // see the signal that ended the child.
    const ProcessResult result = ProcessRunner::runToEnd(request);
    EXPECT_EQ(result.stoppedBy, ProcessResult::Stop::timedOut);
    EXPECT_EQ(result.terminatingSignal, GetParam().second);
}

// Without the trap SIGTERM ends the shell at once. With it SIGTERM has no effect, and only the
// SIGKILL after the grace of 100 ms does.
INSTANTIATE_TEST_SUITE_P(Signals, ProcessRunnerGrace,
                         ::testing::Values(std::pair<const char*, int>{"", SIGTERM},
                                           std::pair<const char*, int>{"trap '' TERM;", SIGKILL}));

}  // namespace processRunnerTest
