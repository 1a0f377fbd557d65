/*
 * Checks both directions of an sftp batch: how files and folders become batch lines, and how
 * sftp's output for those lines becomes progress. The two halves are tied together by the echo,
 * since sftp repeats each line after its prompt and the tracker takes such an echo as the start of
 * the next file. Meter output in between adds bytes of the current file, and finish() closes the
 * last one. The final test asks a provider that was never connected and expects errors.
 */
#include "TessalCore/sftp/SFTPBatchTransfer.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/sftp/SFTPBatchProgressTracker.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Report = std::pair<qint64, int>;

// The sizes stand in batch order, and the segments are pieces of sftp output in the order they
// arrive. Each expected report holds the bytes over the whole batch and the number of files
// finished so far.
struct TrackerCase
{
    const char* name;
    std::vector<qint64> sizes;
    QStringList segments;
    std::vector<Report> expected;
};

class SFTPBatchProgressTrackerTest : public ::testing::TestWithParam<TrackerCase>
{
};

TEST_P(SFTPBatchProgressTrackerTest, ReportsBytesAndFilesOverTheBatch)
{
    std::vector<Report> reports;
    // With true the tracker follows uploads: put echoes start a file and get echoes do not.
    SFTPBatchProgressTracker tracker(GetParam().sizes, true,
                                     [&](qint64 bytes, int files) { reports.emplace_back(bytes, files); });
    for (const QString& segment : GetParam().segments)
        tracker.consume(segment);
    // A file is counted when the next one starts, so the last file needs this call to be counted
    // at all.
    tracker.finish();
    EXPECT_EQ(reports, GetParam().expected);
}

const QString kFirst = QStringLiteral("sftp> put \"/l/a\" \"/r/a\"");
// The blanks in front check that the prompt is also found when it does not begin the segment.
const QString kSecond = QStringLiteral("  sftp> put \"/l/b\" \"/r/b\"");

// In the capped case the first echo reports {0, 0}. The meter's 2KB is 2048, more than the file's
// 1000, so {1000, 0} follows. The second echo counts the first file, {1000, 1}, then 1024 more
// bytes give {2024, 1}, and finish() adds the rest for {3048, 2}. A meter at 100% does not raise
// the count by itself. Where no file start was seen, finish() still reports the whole batch, as in
// {10, 1}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SFTPBatchProgressTrackerTest,
    ::testing::Values(TrackerCase{"MeterBeforeTheFirstFileIsIgnored",
                                  {1000},
                                  {QStringLiteral("sftp> -mkdir \"/r\""),
                                   QStringLiteral("x  50%  500  1KB/s  00:01"), kFirst},
                                  {{0, 0}, {1000, 1}}},
                      TrackerCase{"MeterAboveTheSizeIsCapped",
                                  {1000, 2048},
                                  {kFirst, QStringLiteral("a  100%  2KB  1KB/s  00:01"), kSecond,
                                   QStringLiteral("b   50% 1024     1KB/s  00:01")},
                                  {{0, 0}, {1000, 0}, {1000, 1}, {2024, 1}, {3048, 2}}},
                      TrackerCase{"LastFileCountsOnlyAtTheEnd",
                                  {10, 20},
                                  {kFirst, kSecond, QStringLiteral("b 100%   20   1KB/s  00:00"),
                                   QStringLiteral("sftp> bye")},
                                  {{0, 0}, {10, 1}, {30, 1}, {30, 2}}},
                      TrackerCase{"EchoOfTheOtherDirectionIsNoFileStart",
                                  {10},
                                  {QStringLiteral("sftp> get \"/r/a\" \"/l/a\"")},
                                  {{10, 1}}},
                      TrackerCase{"FoldersOnly", {}, {QStringLiteral("sftp> -mkdir \"/r\"")}, {{0, 0}}},
                      // Output that echoes uploads of a batch of none reads no size.
                      TrackerCase{"EchoesInABatchOfNoFiles", {}, {kFirst, kFirst}, {{0, 0}}},
                      TrackerCase{"AnEchoPastTheLastFileStartsNone",
                                  {10, 20},
                                  {kFirst, kSecond, kSecond, QStringLiteral("b 100%   20   1KB/s  00:00")},
                                  {{0, 0}, {10, 1}, {30, 1}, {30, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SFTPBatchTransferTest, CommandsMakeFoldersFirstAndQuoteEveryPath)
{
    // In each entry the source comes before the destination, whichever side is remote. These
    // destinations are relative, so both paths are written out.
    const QList<SFTPBatchFile> files{{QStringLiteral("/l/say \"hi\""), QStringLiteral("dir/a*b"), 3},
                                     {QStringLiteral("/l/back\\slash"), QStringLiteral("-x"), 0}};
    // The dash before mkdir tells sftp to go on when the command fails, so a folder that exists
    // already, or is listed twice as here, does not end the batch. The progress line switches the
    // meter, so it appears once, ahead of the first file.
    EXPECT_EQ(
        SFTPBatchTransfer::commands(true, files, {QStringLiteral("dir"), QStringLiteral("dir")}),
        (QStringList{QStringLiteral("-mkdir \"dir\""), QStringLiteral("-mkdir \"dir\""),
                     QStringLiteral("progress"), QStringLiteral("put \"/l/say \\\"hi\\\"\" \"dir/a*b\""),
                     QStringLiteral("put \"/l/back\\\\slash\" \"./-x\"")}));
    // With no files there is nothing to meter, so the progress line is left out.
    EXPECT_EQ(SFTPBatchTransfer::commands(false, {}, {QStringLiteral("only")}),
              QStringList{QStringLiteral("-mkdir \"only\"")});
    EXPECT_EQ(SFTPBatchTransfer::commands(false, {{QStringLiteral("r"), QStringLiteral("/l"), 1}}, {}),
              (QStringList{QStringLiteral("progress"), QStringLiteral("get \"r\" \"/l\"")}));
}

// Unmetered, sftp's meter stays off: its echo of each line is what follows
// the batch.
TEST(SFTPBatchTransferTest, AnUnmeteredBatchLeavesTheMeterOff)
{
    const QList<SFTPBatchFile> files{{QStringLiteral("/l/a"), QStringLiteral("/r/a"), 1},
                                     {QStringLiteral("/r/b"), QStringLiteral("/l/b"), 1}};
    // Only the progress line goes away; changing into the folder works as in a metered batch.
    EXPECT_EQ(SFTPBatchTransfer::commands(true, files.first(1), {QStringLiteral("/r")}, false),
              (QStringList{QStringLiteral("-mkdir \"/r\""), QStringLiteral("cd \"/r\""),
                           QStringLiteral("put \"/l/a\"")}));
    EXPECT_EQ(SFTPBatchTransfer::commands(false, files.last(1), {}, false),
              QStringList{QStringLiteral("get \"/r/b\" \"/l/b\"")});
}

// Files that keep their names go into the folder sftp works in: no line
// names their destination, so sftp asks the server nothing about it.
TEST(SFTPBatchTransferTest, UploadsToAbsoluteFoldersPutFilesFromInsideThem)
{
    // The accented name is decomposed in the source and precomposed in the destination. The two
    // look alike but differ in bytes, so this file does not keep its name.
    const QList<SFTPBatchFile> files{
        {QStringLiteral("/l/a"), QStringLiteral("/r/a"), 1},
        {QStringLiteral("/l/-x"), QStringLiteral("/r/-x"), 1},
        {QStringLiteral("/l/sub/Cafe\u0301"), QStringLiteral("/r/sub/Caf\u00e9"), 1},
        {QStringLiteral("/l/sub/b"), QStringLiteral("/r/sub/b"), 1},
        {QStringLiteral("/l/top"), QStringLiteral("/top"), 1}};
    // A cd is written only when the folder changes, so /l/a and /l/-x share one. The accented file
    // names its full destination and needs no cd; the one into /r/sub comes with the next file.
    // For /top the folder is the root itself. All mkdir lines come first, because a cd into a
    // folder not yet made would fail.
    EXPECT_EQ(SFTPBatchTransfer::commands(true, files, {QStringLiteral("/r"), QStringLiteral("/r/sub")}),
              (QStringList{QStringLiteral("-mkdir \"/r\""), QStringLiteral("-mkdir \"/r/sub\""),
                           QStringLiteral("progress"), QStringLiteral("cd \"/r\""),
                           QStringLiteral("put \"/l/a\""), QStringLiteral("put \"/l/-x\""),
                           QStringLiteral("put \"/l/sub/Cafe\u0301\" \"/r/sub/Caf\u00e9\""),
                           QStringLiteral("cd \"/r/sub\""), QStringLiteral("put \"/l/sub/b\""),
                           QStringLiteral("cd \"/\""), QStringLiteral("put \"/l/top\"")}));

    // Downloads, and uploads with any relative destination, name every destination.
    EXPECT_EQ(SFTPBatchTransfer::commands(true,
                                          {{QStringLiteral("/l/a"), QStringLiteral("/r/a"), 1},
                                           {QStringLiteral("/l/b"), QStringLiteral("b"), 1}},
                                          {}),
              (QStringList{QStringLiteral("progress"), QStringLiteral("put \"/l/a\" \"/r/a\""),
                           QStringLiteral("put \"/l/b\" \"b\"")}));
    EXPECT_EQ(SFTPBatchTransfer::commands(false, {{QStringLiteral("/r/a"), QStringLiteral("/l/a"), 1}}, {}),
              (QStringList{QStringLiteral("progress"), QStringLiteral("get \"/r/a\" \"/l/a\"")}));
}

// A path with a line break would end the batch line and start a command.
TEST(SFTPBatchTransferTest, LineBreakInAPathIsRefused)
{
    // The throw comes while the lines are being built, so the caller gets no partial list.
    EXPECT_THROW(
        SFTPBatchTransfer::commands(true, {{QStringLiteral("/l/a\nrm x"), QStringLiteral("b"), 1}}, {}),
        TessalError);
}

TEST(SFTPBatchTransferTest, UnconnectedProviderRefusesEvenAnEmptyBatch)
{
    test::TempDir files;
    // The provider gets a pointer to these defaults, so they are declared before it and destroyed
    // after it. Their file lies in the temporary folder, away from the user's own settings.
    UserDefaults defaults(files(QStringLiteral("defaults.json")));
    SFTPConnectionConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.username = QStringLiteral("nobody");
    SFTPProvider provider(config, QStringLiteral("~"), {}, &defaults);
    try {
        // The connection is checked even with nothing to transfer; an early return for an empty
        // batch would hide that there is no session.
        provider.transferBatch(true, {}, {});
        FAIL() << "no failure";
    } catch (const TessalError& error) {
        EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
        EXPECT_EQ(error.errorDescription().contains(QStringLiteral("Not connected")), true);
    }
    EXPECT_THROW(provider.uploadResumable(files.file(QStringLiteral("f"), "x"), QStringLiteral("f")),
                 TessalError);
}

}  // namespace
