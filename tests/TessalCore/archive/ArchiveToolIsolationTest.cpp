/*
 * Checks against the installed zip and 7z that archive tools neither wait for a password nor show
 * it. The first test starts its own program again under a terminal and lets that inner run do the
 * extracting. The second puts a recording script in the tools' search folder, which notes its
 * command line and input and then hands over to the real 7z.
 */
#include "TessalCore/archive/ArchiveError.h"
#include "TessalCore/archive/ArchiveOperations.h"
#include "TessalCore/archive/ZIPListing.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/process/ProcessRunner.h"
#include "tests/TessalCore/archive/ArchiveTestTools.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::RecordingTool;
using test::TempDir;

// The tools meet an encrypted archive with no password to give: they must
// end at once, not wait for one on a terminal. The outer test runs this
// one again under script(1), which gives it a controlling terminal.
TEST(ArchiveToolIsolation, ToolsReturnAtOnceOnAnEncryptedZipUnderATerminal)
{
    // The variable marks the inner run; without it the test would start itself again and again.
    if (!std::getenv("QM_ARCHIVE_UNDER_TERMINAL")) {
        ProcessRequest request;
        request.program = QStringLiteral("script");
        // With -e, script passes on the status of its command. "test -t 0" makes the run fail if
        // there is no terminal after all. /proc/<pid>/exe names this same program, which is still
        // alive as it waits for the result.
        request.arguments
            = {QStringLiteral("-qec"),
               QStringLiteral(
                   "test -t 0 && exec /proc/%1/exe "
                   "--gtest_color=no --gtest_filter=ArchiveToolIsolation.ToolsReturnAtOnceOnAnEncryptedZip*")
                   .arg(QCoreApplication::applicationPid()),
               QStringLiteral("/dev/null")};
        request.environment = {{QStringLiteral("QM_ARCHIVE_UNDER_TERMINAL"), QStringLiteral("1")}};
        const ProcessResult result = ProcessRunner::run(request);
        EXPECT_EQ(result.exitCode, 0) << result.standardOutput.toStdString();
        // A filter that matches no test can also end with status 0, so the count of passed tests
        // is checked too.
        EXPECT_TRUE(result.standardOutput.contains("[  PASSED  ] 1 test"))
            << result.standardOutput.toStdString();
        return;
    }
    TempDir dir;
    dir.file(QStringLiteral("s.txt"), "secret");
    ASSERT_EQ(test::runTool(QStringLiteral("zip"), {"-q", "-P", "pw", "enc.zip", "s.txt"}, dir.path()), 0);
    EXPECT_TRUE(ZIPListing().checkEncryption(dir("enc.zip")));
    EXPECT_THROW(ArchiveOperations().extractZip(dir("enc.zip"), dir("out")), ArchiveError);
    ASSERT_EQ(test::runTool(QStringLiteral("7z"), {"a", "-pPW", "enc.7z", "s.txt"}, dir.path()), 0);
    EXPECT_THROW(ArchiveOperations().extract7z(dir("enc.7z"), dir("out")), ArchiveError);
}

// 7z gets the password on standard input: no process's argument list holds it.
TEST(ArchiveToolIsolation, ThePasswordOf7zIsInNoArgumentList)
{
    TempDir dir;
    // The script's first lines have already drained standard input, so the real 7z is fed from the
    // recorded copy. $$ is the shell's own process, whose command line holds the arguments it was
    // given.
    RecordingTool sevenZip(
        QStringLiteral("7z"),
        QStringLiteral("tr '\\0' '\\n' < /proc/$$/cmdline > \"$(dirname \"$0\")/cmdline\"\n"
                       "exec 7z \"$@\" < \"$(dirname \"$0\")/record-input\""));
    ArchiveTools tools;
    tools.searchFolders = {sevenZip.folder()};
    const QString password = QStringLiteral("Sw0rdfish-only-on-stdin");
    const QString item = dir.file(QStringLiteral("src/s.txt"), "secret");
    ArchiveOperations(tools).create7z(test::itemsAt({item}), dir("out"), std::nullopt, password);

    const QByteArray commandLine = test::readBytes(sevenZip.folder() + QStringLiteral("/cmdline"));
    // Shows that the record was really written; the check below would also hold for an empty one.
    EXPECT_TRUE(commandLine.contains("-mhe=on")) << commandLine.toStdString();
    EXPECT_FALSE(commandLine.contains(password.toUtf8()));
    EXPECT_EQ(sevenZip.input(), password.toUtf8() + '\n');
    // The password must have reached 7z whole: a wrong one fails the archive's test and the right
    // one passes.
    EXPECT_NE(test::runTool(QStringLiteral("7z"), {"t", "-pwrong", dir("out.7z")}), 0);
    EXPECT_EQ(test::runTool(QStringLiteral("7z"), {"t", "-p" + password, dir("out.7z")}), 0);
}

}  // namespace
