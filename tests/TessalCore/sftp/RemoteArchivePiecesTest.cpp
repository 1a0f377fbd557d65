#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/process/ProcessRunner.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/sftp/ExtractAccumulator.h"
#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"
#include "TessalCore/sftp/SFTPArchiveCreation.h"
#include "TessalCore/sftp/SFTPArchiveExtraction.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SFTPServerToServerCopy.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct LineCase
{
    const char* name;
    QString line;
    RemoteExtractResult expected;
};

class ExtractLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ExtractLineTest, CountsOnlyResultLines)
{
    ExtractAccumulator accumulator;
    int reports = 0;
    accumulator.record(GetParam().line, 1, [&](const RemoteExtractProgress&) { ++reports; });
    EXPECT_EQ(accumulator.result(), GetParam().expected);
    const RemoteExtractResult& expected = GetParam().expected;
    EXPECT_EQ(reports, expected.succeeded + expected.failed.size());
}

using Failures = QList<RemoteExtractResult::Failure>;

INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractLineTest,
    ::testing::Values(LineCase{"Success", QStringLiteral("OK\t/srv/backup[1].zip"), {1, {}}},
                      LineCase{"FailureWithError",
                               QStringLiteral("FAIL\t/srv/a.tar\tbad header\textra"),
                               {0, Failures{{QStringLiteral("/srv/a.tar"), QStringLiteral("bad header")}}}},
                      // The trailing tab of an empty error goes with the trimming.
                      LineCase{
                          "FailureWithoutError",
                          QStringLiteral("FAIL\t/srv/a.tar\t"),
                          {0, Failures{{QStringLiteral("/srv/a.tar"), QStringLiteral("unknown error")}}}},
                      LineCase{"SuccessWithoutPath", QStringLiteral("OK"), {}},
                      LineCase{"OtherLine", QStringLiteral("QMPID\t12"), {}},
                      LineCase{"Blank", QStringLiteral(" \t "), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractAccumulatorTest, ReportsEachArchiveInOrder)
{
    ExtractAccumulator accumulator;
    QList<RemoteExtractProgress> reports;
    for (const char* line : {"OK\t/a.tar", "FAIL\t/b.tar\tbroken", "OK\t/c.tar"})
        accumulator.record(QString::fromLatin1(line), 3,
                           [&](const RemoteExtractProgress& p) { reports << p; });
    EXPECT_EQ(reports,
              (QList<RemoteExtractProgress>{{1, 3, QStringLiteral("/a.tar"), true},
                                            {2, 3, QStringLiteral("/b.tar"), false},
                                            {3, 3, QStringLiteral("/c.tar"), true}}));
    EXPECT_EQ(accumulator.result(),
              (RemoteExtractResult{2, Failures{{QStringLiteral("/b.tar"), QStringLiteral("broken")}}}));
}

TEST(RemoteArchiveCreateFormatTest, RawValuesNamesAndCommands)
{
    using F = RemoteArchiveCreateFormat;
    namespace Formats = RemoteArchiveCreateFormats;
    QStringList raw;
    for (F format : Formats::allCases()) {
        raw << Formats::rawValue(format);
        EXPECT_EQ(Formats::fromRawValue(Formats::rawValue(format)), format);
    }
    EXPECT_EQ(raw, (QStringList{"tar.gz", "tar.bz2", "tar.xz", "zip"}));
    EXPECT_EQ(Formats::fromRawValue(QStringLiteral("tgz")), std::nullopt);
    EXPECT_EQ(Formats::displayName(F::tarGz), QString::fromUtf8(".tar.gz (gzip \u2014 works everywhere)"));
    EXPECT_EQ(Formats::displayName(F::zip), QStringLiteral(".zip (needs zip on the server)"));
    EXPECT_EQ(Formats::command(F::tarXz, QStringLiteral("N"), QStringLiteral("I")),
              QStringLiteral("tar -cJf N -- I"));
    EXPECT_EQ(Formats::command(F::zip, QStringLiteral("N"), QStringLiteral("I")),
              QStringLiteral("zip -qry N -- I"));
}

TEST(SFTPArchiveCreationTest, NamesAndScriptKeepEveryNameFromPassingForAnOption)
{
    using F = RemoteArchiveCreateFormat;
    EXPECT_EQ(SFTPArchiveCreation::candidateName(QStringLiteral("Photos"), F::tarGz, 0),
              QStringLiteral("Photos.tar.gz"));
    EXPECT_EQ(SFTPArchiveCreation::candidateName(QStringLiteral("Photos"), F::zip, 2),
              QStringLiteral("Photos 2.zip"));

    const QString zip = SFTPArchiveCreation::script(QStringLiteral("/srv/pics\n"),
                                                    {QStringLiteral("-x"), QStringLiteral("a b")},
                                                    QStringLiteral("-arch.zip"), F::zip);
    EXPECT_TRUE(zip.startsWith(QStringLiteral("export LC_ALL=C; cd -- '/srv/pics' || exit 8;")))
        << zip.toStdString();
    EXPECT_TRUE(zip.contains(QStringLiteral("zip -qry './-arch.zip' -- './-x' './a b' &")))
        << zip.toStdString();
    const QString tar = SFTPArchiveCreation::script(QStringLiteral("/srv"), {QStringLiteral("-x")},
                                                    QStringLiteral("-a.tar.gz"), F::tarGz);
    EXPECT_TRUE(tar.contains(QStringLiteral("tar -czf './-a.tar.gz' -- '-x' &"))) << tar.toStdString();
    EXPECT_TRUE(tar.contains(QStringLiteral("qmclean() { rm -f -- './-a.tar.gz'; }"))) << tar.toStdString();
}

TEST(ServerToServerCopyNamesTest, TemporaryNameIsAHiddenSibling)
{
    const QString temporary = SFTPServerToServerCopy::temporaryPath(QStringLiteral("/srv/in/photo 1.jpg"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/srv/in/\\.photo 1\\.jpg\\.qmpart-[0-9a-f]{8}$"))
                    .match(temporary)
                    .hasMatch())
        << temporary.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.x\\.qmpart-[0-9a-f]{8}$"))
                    .match(SFTPServerToServerCopy::temporaryPath(QStringLiteral("x")))
                    .hasMatch());
    // A name near the file system's limit still gets a temporary name that fits.
    const QString longName
        = SFTPServerToServerCopy::temporaryPath(QStringLiteral("/srv/") + QString(250, QLatin1Char('n')));
    EXPECT_TRUE(longName.startsWith(QStringLiteral("/srv/.")));
    EXPECT_LE(longName.size() - 5, 255);
}

TEST(ServerToServerCopyNamesTest, DirectCommandNamesThePortOnlyWhenNotTheDefault)
{
    SFTPConnectionConfig destination{QStringLiteral("b.example"), 2222, QStringLiteral("bob")};
    const QString command = SFTPServerToServerCopy::directCommand(destination, QStringLiteral("accept-new"),
                                                                  QStringLiteral("/in/a b"),
                                                                  QStringLiteral("/out/.a.qmpart-1"));
    EXPECT_EQ(command,
              QStringLiteral("ssh -o BatchMode=yes -o ConnectTimeout=10 -o StrictHostKeyChecking=accept-new "
                             "-p 2222 -- 'bob@b.example' 'cat > '\\''/out/.a.qmpart-1'\\''' < '/in/a b'"));
    destination.port = 22;
    EXPECT_FALSE(SFTPServerToServerCopy::directCommand(destination, QStringLiteral("yes"),
                                                       QStringLiteral("/a"), QStringLiteral("/b"))
                     .contains(QStringLiteral(" -p ")));
}

TEST(ServerToServerCopyNamesTest, RouteKeyHasADirection)
{
    const SFTPConnectionConfig a{QStringLiteral("a.example"), 22, QStringLiteral("ann")};
    const SFTPConnectionConfig b{QStringLiteral("b.example"), 22, QStringLiteral("bob")};
    EXPECT_EQ(SFTPServerToServerCopy::routeKey(a, b),
              a.sessionFingerprint() + QChar(0x2192) + b.sessionFingerprint());
    EXPECT_NE(SFTPServerToServerCopy::routeKey(a, b), SFTPServerToServerCopy::routeKey(b, a));
}

// The script is run here by bash, the way the server's bash would run it:
// no archive path can end the list and run as a command.
TEST(SFTPArchiveExtractionTest, ArchivePathsNeverRunAsCommands)
{
    test::TempDir folder;
    const QString script = SFTPArchiveExtraction::script(
        {QStringLiteral("QM_PATHS_EOF"), QStringLiteral("touch injected"),
         QStringLiteral("$(touch injected)")},
        folder(QStringLiteral("out")), RemoteArchiveFormat::tar, 1, SFTPArchiveExtraction::newRunId());
    ProcessRequest request;
    request.program = QStringLiteral("bash");
    request.arguments = {QStringLiteral("-c"), script};
    request.workingDirectory = folder.path();
    const ProcessResult result = ProcessRunner::run(request);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(result.standardOutput).count(QStringLiteral("FAIL\t")), 3)
        << result.standardOutput.toStdString();
    struct stat status;
    EXPECT_NE(::lstat(PathCodec::encode(folder(QStringLiteral("injected"))).constData(), &status), 0);
}

TEST(SFTPArchiveExtractionTest, RefusesPathsThatWouldCutTheList)
{
    for (const QString& path : {QStringLiteral("/a\n/b.tar"), QStringLiteral("/a") + QChar(0)}) {
        try {
            SFTPArchiveExtraction::script({path}, QStringLiteral("/out"), RemoteArchiveFormat::tar, 1,
                                          SFTPArchiveExtraction::newRunId());
            ADD_FAILURE() << "accepted";
        } catch (const TessalError& error) {
            EXPECT_EQ(error.kind(), TessalError::Kind::invalidPath);
        }
    }
}

TEST(ServerSideWorkTest, NeedsAConnection)
{
    test::TempDir files;
    UserDefaults defaults(files(QStringLiteral("defaults.json")));
    DiagnosticLog log(files(QStringLiteral("diagnostic.log")), &defaults);
    SFTPProvider a(SFTPConnectionConfig{QStringLiteral("a.example"), 22, QStringLiteral("ann")},
                   QStringLiteral("~"), {}, &defaults, &log);
    SFTPProvider b(SFTPConnectionConfig{QStringLiteral("b.example"), 22, QStringLiteral("bob")},
                   QStringLiteral("~"), {}, &defaults, &log);
    const auto notConnected = [](const std::function<void()>& work) {
        try {
            work();
            return QStringLiteral("no error");
        } catch (const TessalError& error) {
            return error.errorDescription();
        }
    };
    // Even an empty list is refused first.
    EXPECT_TRUE(notConnected([&] {
                    a.extractArchivesRemoteBatch({}, QStringLiteral("/out"), RemoteArchiveFormat::zip, 8);
                }).contains(QStringLiteral("Not connected")));
    EXPECT_TRUE(notConnected([&] {
                    a.createRemoteArchive(QStringLiteral("/srv"), {QStringLiteral("x")}, QStringLiteral("x"),
                                          RemoteArchiveCreateFormat::zip);
                }).contains(QStringLiteral("Not connected")));
    EXPECT_EQ(a.copyFile(QStringLiteral("/a"), b, QStringLiteral("/b")), std::nullopt);
}

}  // namespace
