/*
 * Pins the exact text that the remote helpers build and the way they read back the text a server
 * prints. Paths are quoted for a shell, for an sftp batch line and for find, and the search and
 * tree-size tests check whole commands with such paths inside. Sample output lines then go through
 * the parsers, so the markers a command echoes have to match what its parser accepts. Commands are
 * compared as whole strings, so a changed blank or a new order fails here. The watchdog script
 * alone is really run, by a local bash.
 */
#include "TessalCore/core/SearchOptions.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/sftp/RemoteSearch.h"
#include "TessalCore/sftp/RemoteWatchdog.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHPipe.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/TreeSizeParser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

namespace {

// One raw path and the form it takes for three readers with different special characters: a shell
// word, an argument on an sftp batch line and a starting point for find.
struct PathCase
{
    const char* path;
    const char* shell;
    const char* sftp;
    const char* find;
};

class RemotePathQuoting : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(RemotePathQuoting, EachPathStaysOneOperandAndNeverAnOption)
{
    const QString path = QString::fromUtf8(GetParam().path);
    EXPECT_EQ(SSHQuoting::shellPath(path), QString::fromUtf8(GetParam().shell));
    EXPECT_EQ(SSHQuoting::sftpPath(path), QString::fromUtf8(GetParam().sftp));
    EXPECT_EQ(SSHQuoting::findStart(path), QString::fromUtf8(GetParam().find));
}

// The tilde stays outside the shell quotes so that it still expands; an sftp session starts in the
// home folder, so there ~ becomes "." and ~/ is dropped. An apostrophe closes the quotes, adds an
// escaped one and reopens them. A leading dash gets ./ for sftp and find, which would read an
// option; the shell form keeps '-rf', so a command using it needs its own -- before it. For find,
// other relative names get ./ too, as a bare ! would be its negation operator.
INSTANTIATE_TEST_SUITE_P(Paths, RemotePathQuoting,
                         ::testing::Values(PathCase{"/srv/a b", "'/srv/a b'", "\"/srv/a b\"", "'/srv/a b'"},
                                           PathCase{"~", "~", "\".\"", "~"},
                                           PathCase{"~/it's", "~/'it'\\''s'", "\"it's\"", "~/'it'\\''s'"},
                                           PathCase{"-rf", "'-rf'", "\"./-rf\"", "'./-rf'"},
                                           PathCase{"!", "'!'", "\"!\"", "'./!'"},
                                           PathCase{"a\\\"b", "'a\\\"b'", "\"a\\\\\\\"b\"", "'./a\\\"b'"}));

TEST(RemotePathQuoting, LineBreaksAndNulsAreRefusedBeforeAnyLineIsBuilt)
{
    for (const QString& path :
         {QStringLiteral("a\nrm x"), QStringLiteral("a\rb"), QStringLiteral("a") + QChar(0)}) {
        // EXPECT_THROW could not look at the kind and path of the error. ADD_FAILURE records the
        // miss and lets the loop go on to the remaining paths.
        try {
            SSHQuoting::sftpPath(path);
            ADD_FAILURE() << "quoted a path with a control character";
        } catch (const TessalError& error) {
            EXPECT_EQ(error.kind(), TessalError::Kind::invalidPath);
            EXPECT_EQ(error.path(), path);
        }
    }
    // Program arguments end at the first NUL, so this name would reach a command as just "a".
    EXPECT_THROW(SSHQuoting::shellPath(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), TessalError);
    // The shell takes a line feed inside quotes as part of the name.
    EXPECT_EQ(SSHQuoting::shellPath(QStringLiteral("a\nb")), QStringLiteral("'a\nb'"));
}

TEST(RemotePathQuoting, EscapedShellArgumentIsTheShellRule)
{
    EXPECT_EQ(SFTPProvider::escapedShellArgument(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    // Without the pair of quotes an empty argument would vanish from the command and the next word
    // would take its place.
    EXPECT_EQ(SFTPProvider::escapedShellArgument(QString()), QStringLiteral("''"));
}

TEST(SSHPipe, TemporarySiblingIsShortAndInTheSameFolder)
{
    // 255 is the usual longest file name, so a sibling made by adding to the name would be too
    // long. Here it has 19 characters whatever the target's name: 11 for ".qm-upload-" and 8 more.
    const QString longName(255, QLatin1Char('n'));
    const QString sibling
        = SSHPipe::temporarySibling(QStringLiteral("/srv/") + longName, QStringLiteral("upload"));
    EXPECT_TRUE(sibling.startsWith(QStringLiteral("/srv/.qm-upload-"))) << sibling.toStdString();
    EXPECT_EQ(sibling.size(), QStringLiteral("/srv/.qm-upload-").size() + 8);
    EXPECT_TRUE(SSHPipe::temporarySibling(QStringLiteral("bare"), QStringLiteral("x"))
                    .startsWith(QStringLiteral(".qm-x-")));
    // Equal arguments give different names, so two transfers to one target do not write to the
    // same temporary file.
    EXPECT_NE(SSHPipe::temporarySibling(QStringLiteral("/a"), QStringLiteral("x")),
              SSHPipe::temporarySibling(QStringLiteral("/a"), QStringLiteral("x")));
}

TEST(RemoteSearch, QueryIsTextAndFolderKeepsItsForm)
{
    SearchOptions options;
    options.caseSensitive = true;
    // The query's own * and [ are escaped and match themselves; only the outer two stars are
    // wildcards. A ] needs no escape once its [ has one. The mindepth of 1 keeps the searched
    // folder itself out of the hits, and maxdepth goes away when the search is recursive.
    EXPECT_EQ(RemoteSearch::command(QStringLiteral("it's [1]*"), QStringLiteral("~/a b"), options),
              QStringLiteral("cd -- ~/'a b' && find . -mindepth 1 -maxdepth 1 -name '*it'\\''s \\[1]\\**'"));
    options.recursive = true;
    options.caseSensitive = false;
    // The -- after cd is what lets a folder named -d pass as an operand, since the shell quotes do
    // not hide the dash.
    EXPECT_EQ(RemoteSearch::command(QStringLiteral("x"), QStringLiteral("-d"), options),
              QStringLiteral("cd -- '-d' && find . -mindepth 1 -iname '*x*'"));
    // The folder takes the place of the leading dot and the carriage return at the end is dropped,
    // so the hit has the same ~ form as the folder that was searched.
    EXPECT_EQ(RemoteSearch::hitPath(QStringLiteral("./a b\r"), QStringLiteral("~/f")),
              QStringLiteral("~/f/a b"));
    EXPECT_EQ(RemoteSearch::hitPath(QStringLiteral("./x"), QStringLiteral("/")), QStringLiteral("/x"));
    // The rest of a name that held a line break is no hit.
    EXPECT_EQ(RemoteSearch::hitPath(QStringLiteral("rest"), QStringLiteral("/f")), std::nullopt);
    // Nor a line that would name a path outside the folder.
    for (const char* line : {"./../etc/passwd", "./a/../../b", ".//x", "././y", "./a/"})
        EXPECT_EQ(RemoteSearch::hitPath(QString::fromLatin1(line), QStringLiteral("/f")), std::nullopt)
            << line;
}

TEST(TreeSizeParser, CommandTrimsAndGuardsEachFolder)
{
    // The first find only tests whether -ls works: if not, the script ends with status 9 before
    // the probe marker is printed. Each folder's find is followed by a semicolon, so its numbered
    // end marker comes even when find fails on an unreadable subfolder.
    EXPECT_EQ(TreeSizeParser::command({QStringLiteral(" /a b "), QStringLiteral("-x")}),
              QStringLiteral("export LC_ALL=C; find . -maxdepth 0 -ls >/dev/null 2>&1 || exit 9; "
                             "echo QMTREE_PROBE_OK; find '/a b' -type f -ls 2>/dev/null; echo QMTREE_END_0; "
                             "find './-x' -type f -ls 2>/dev/null; echo QMTREE_END_1"));
    EXPECT_FALSE(TreeSizeParser::command({QStringLiteral("a") + QChar(0)}));
}

// An empty optional means that the line must not yield that value.
struct WatchdogCase
{
    const char* line;
    std::optional<qint64> pid;
    std::optional<qint64> progress;
};

class WatchdogLines : public ::testing::TestWithParam<WatchdogCase>
{
};

TEST_P(WatchdogLines, ReadsPidAndProgress)
{
    const RemoteWatchdog::Line line = RemoteWatchdog::parseLine(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(line.pid, GetParam().pid);
    EXPECT_EQ(line.progress, GetParam().progress);
}

// Blanks around the line and a plus sign are accepted. A pid has to be above zero: to kill, 0
// stands for the caller's process group and -1 for every process it may signal.
INSTANTIATE_TEST_SUITE_P(Lines, WatchdogLines,
                         ::testing::Values(WatchdogCase{"QMPID 4242", 4242, std::nullopt},
                                           WatchdogCase{"  QMPID +7\t", 7, std::nullopt},
                                           WatchdogCase{"QMPROGRESS 1048576   ", std::nullopt, 1048576},
                                           WatchdogCase{"QMPROGRESS ", std::nullopt, std::nullopt},
                                           WatchdogCase{"QMPID x", std::nullopt, std::nullopt},
                                           WatchdogCase{"QMPID 0", std::nullopt, std::nullopt},
                                           WatchdogCase{"QMPID -1", std::nullopt, std::nullopt},
                                           WatchdogCase{"QMPROGRESS -5", std::nullopt, std::nullopt},
                                           WatchdogCase{"OK", std::nullopt, std::nullopt}));

// The parameter is the exit status of the watched job.
class WatchdogScript : public ::testing::TestWithParam<int>
{
};

// The script run by a local bash, as the server's would run it.
TEST_P(WatchdogScript, CleansUpOnlyAfterAFailedJobAndPassesItsStatusOn)
{
    test::TempDir folder;
    const QString marks = folder(QStringLiteral("cleanups"));
    ProcessRequest request;
    request.program = QStringLiteral("/bin/bash");
    // The job exits inside parentheses, a subshell, so the exit ends the job and not the script
    // around it. The cleanup appends one line per run, which lets the file show how often it ran.
    request.arguments
        = {QStringLiteral("-c"),
           RemoteWatchdog::script(QStringLiteral("(exit ") + QString::number(GetParam()) + QLatin1Char(')'),
                                  QStringLiteral("echo x >> ") + SFTPProvider::escapedShellArgument(marks),
                                  QStringLiteral("echo 5"))};
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, GetParam());
    const QStringList lines
        = QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Has to stop the test here, as first() on an empty list is undefined.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(RemoteWatchdog::parseLine(lines.first()).pid.has_value());
    QFile file(marks);
    // After status 0 nothing has created the file, so a failed open counts as no cleanup. After
    // status 2 exactly one "x" line is expected.
    const QByteArray cleanups = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    EXPECT_EQ(cleanups, GetParam() == 0 ? QByteArray() : QByteArray("x\n"));
}

INSTANTIATE_TEST_SUITE_P(Statuses, WatchdogScript, ::testing::Values(0, 2));

TEST(TreeSizeParser, SumsRegularFilesPerFolderInRequestOrder)
{
    TreeSizeParser parser;
    // Builds a line in the column order of find -ls, with the size after the group. The
    // three-argument arg() fills all places at once, so a percent sign in a name would not be
    // taken for a place.
    const auto fileLine = [](qint64 size, const char* mode, const char* name) {
        return QStringLiteral("  131 4 %1 1 u g %2 Jan 5 2019 %3")
            .arg(QString::fromLatin1(mode), QString::number(size), QString::fromUtf8(name));
    };
    // Only modes that begin with a dash count: 10 + 20 + 30 = 60 bytes in 3 files. The folder's
    // 4096, the link's 7 and the garbage line add nothing.
    for (const QString& line :
         {TreeSizeParser::kProbeMarker, fileLine(10, "-rw-r--r--", "./a"),
          fileLine(20, "-rw-r--r--", "./with  two blanks"), fileLine(4096, "drwxr-xr-x", "./sub"),
          fileLine(7, "lrwxrwxrwx", "./link -> a"), fileLine(30, "-rwxr-xr-x", "./b"),
          QStringLiteral("garbage line"), QStringLiteral("QMTREE_END_0"), QStringLiteral("QMTREE_END_1")})
        parser.consume(line, {});
    // Results are keyed by the path just as it was requested, blanks included, although the
    // command trims it. A folder with an end marker but no files gives zeros, not a missing entry.
    const auto sizes = parser.result({QStringLiteral(" first "), QStringLiteral("second")});
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->value(QStringLiteral(" first ")), (BatchTreeSizing::TreeSize{60, 3}));
    EXPECT_EQ(sizes->value(QStringLiteral("second")), (BatchTreeSizing::TreeSize{0, 0}));
}

// The sizes are text because they go into the listing line as a server would print them.
struct ServerSizeCase
{
    const char* label;
    QStringList sizes;
    BatchTreeSizing::TreeSize total;
};

class TreeSizeParserServerSizes : public ::testing::TestWithParam<ServerSizeCase>
{
};

// A size below zero is no file's size, and sizes that add up beyond 64 bits
// stop at the largest sum rather than wrap.
TEST_P(TreeSizeParserServerSizes, NeverGoBelowZero)
{
    TreeSizeParser parser;
    parser.consume(TreeSizeParser::kProbeMarker, {});
    for (const QString& size : GetParam().sizes)
        parser.consume(QStringLiteral("131 4 -rw-r--r-- 1 u g %1 Jan 5 2019 ./f").arg(size), {});
    parser.consume(QStringLiteral("QMTREE_END_0"), {});
    const auto sizes = parser.result({QStringLiteral("/a")});
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes->value(QStringLiteral("/a")), GetParam().total);
}

// The line with -5 is left out of both bytes and count, which gives {7, 1}. Two files of the
// largest size keep the byte total at that maximum, yet both are counted.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TreeSizeParserServerSizes,
    ::testing::Values(ServerSizeCase{"negative", {QStringLiteral("-5"), QStringLiteral("7")}, {7, 1}},
                      ServerSizeCase{
                          "overflowing",
                          {QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775807")},
                          {std::numeric_limits<qint64>::max(), 2}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TreeSizeParser, AllOrNothing)
{
    TreeSizeParser withoutProbe;
    withoutProbe.consume(QStringLiteral("QMTREE_END_0"), {});
    EXPECT_FALSE(withoutProbe.result({QStringLiteral("/a")}));

    TreeSizeParser cutShort;
    cutShort.consume(TreeSizeParser::kProbeMarker, {});
    cutShort.consume(QStringLiteral("QMTREE_END_0"), {});
    // One parser, asked twice: marker 0 completes the first folder, but without marker 1 the
    // request for two folders yields nothing, not even the finished one.
    EXPECT_TRUE(cutShort.result({QStringLiteral("/a")}));
    EXPECT_FALSE(cutShort.result({QStringLiteral("/a"), QStringLiteral("/b")}));
}

TEST(TreeSizeParser, ReportsProgressEverySixtyFourthFile)
{
    TreeSizeParser parser;
    QList<std::pair<int, qint64>> reports;
    const auto onProgress = [&](int files, qint64 bytes) { reports.append({files, bytes}); };
    // 130 files of 2 bytes give reports after file 64 (128 bytes) and file 128 (256 bytes); the
    // last two stay unreported. Progress comes as lines are read, without waiting for a probe or
    // end marker.
    for (int i = 0; i < 130; ++i)
        parser.consume(QStringLiteral("1 0 -rw-r--r-- 1 u g 2 Jan 5 2019 ./f"), onProgress);
    EXPECT_EQ(reports, (QList<std::pair<int, qint64>>{{64, 128}, {128, 256}}));
}

}  // namespace
