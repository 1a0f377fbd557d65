/*
 * Checks the helpers that turn raw text from ssh, sftp and scp into usable values, and the quoting
 * for text sent the other way. Bytes are split into lines or meter segments; further tests read
 * byte counts and fractions from progress meters, choose the line that explains a failure, and
 * recover a folder path from an sftp error. The tests call these parts separately and share no
 * state. Where a meter or message cannot be read reliably, the expected result is nothing rather
 * than a guess.
 */
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/sftp/CommandResult.h"
#include "TessalCore/sftp/FailureText.h"
#include "TessalCore/sftp/LineSplitter.h"
#include "TessalCore/sftp/ProgressMeter.h"
#include "TessalCore/sftp/SFTPRefusedFolder.h"
#include "TessalCore/sftp/SSHQuoting.h"

#include <gtest/gtest.h>

namespace {

TEST(SSHQuoting, ShellAndSftpQuoting)
{
    // The shell form closes the quote, adds an escaped one and reopens, so it's becomes 'it' then
    // \' then 's'. Inside single quotes the shell expands nothing, which keeps the $() and
    // backquotes of the next check as plain text.
    EXPECT_EQ(SSHQuoting::forShell(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(SSHQuoting::forShell(QStringLiteral("$(rm -rf ~) `x`")), QStringLiteral("'$(rm -rf ~) `x`'"));
    // The sftp form uses double quotes, in which a backslash and a double quote each need a
    // backslash before them.
    EXPECT_EQ(SSHQuoting::forSFTP(QStringLiteral("a\\b\"c")), QStringLiteral("\"a\\\\b\\\"c\""));
    EXPECT_EQ(SSHQuoting::forSFTP(QStringLiteral("two words")), QStringLiteral("\"two words\""));
}

TEST(LineSplitter, SplitsAtLineFeedsAndKeepsTheRestForFlush)
{
    LineSplitter lines;
    // The carriage return before the line feed is dropped, and "b" waits until the next append
    // ends it. Of the two line feeds there, the second yields an empty line.
    EXPECT_EQ(lines.append("a\r\nb"), QStringList{QStringLiteral("a")});
    EXPECT_EQ(lines.append("\n\nc"), (QStringList{QStringLiteral("b"), QString()}));
    EXPECT_EQ(lines.flush(), QStringLiteral("c"));
    // No value, as opposed to an empty line, tells that nothing is left.
    EXPECT_FALSE(lines.flush());
}

// A file name in another encoding is listed, and names the same bytes again.
TEST(LineSplitter, KeepsTheBytesOfLinesThatAreNotUtf8)
{
    LineSplitter lines;
    const QStringList got = lines.append("ok\ncaf\xe9 \xff\nfine\n");
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got.at(0), QStringLiteral("ok"));
    EXPECT_EQ(PathCodec::encode(got.at(1)), QByteArray("caf\xe9 \xff"));
    EXPECT_EQ(got.at(2), QStringLiteral("fine"));
}

TEST(LineSplitter, CarriageReturnsEndSegmentsOfAMeter)
{
    // The last segment has no ending yet, so it is held back and a percentage cut short is not
    // reported.
    LineSplitter segments(true);
    EXPECT_EQ(segments.append("f  12%\rf  45%\rf 1"),
              (QStringList{QStringLiteral("f  12%"), QStringLiteral("f  45%")}));
}

struct MeterCase
{
    const char* name;
    QString text;
    std::optional<qint64> bytes;
};

class MeterBytesTable : public ::testing::TestWithParam<MeterCase>
{
};

// K counts as 1024: 1234KB gives 1263616 and 255KB gives 261120. The 8388608T case is 2^23 times
// 2^40, which is 2^63, one more than a signed 64-bit number holds.
TEST_P(MeterBytesTable, ReadsTheCountAfterThePercentage)
{
    EXPECT_EQ(ProgressMeter::meterBytes(GetParam().text), GetParam().bytes);
}

// The last two as sftp and scp of OpenSSH 9.2 print them on a terminal.
INSTANTIATE_TEST_SUITE_P(
    Meters, MeterBytesTable,
    ::testing::Values(
        MeterCase{"Kilobytes", QStringLiteral("file.bin   45%  1234KB   1.2MB/s   00:01 ETA"), 1263616},
        MeterCase{"PlainBytes", QStringLiteral("x 100% 512 "), 512},
        MeterCase{
            "RealSftp",
            QStringLiteral("qm-up.bin                                       8%  255KB 254.9KB/s   00:11 ETA"),
            261120},
        MeterCase{
            "RealScpStart",
            QStringLiteral("qm-up.bin                                       0%    0     0.0KB/s   --:-- ETA"),
            0},
        MeterCase{"LastMeterWins", QStringLiteral("a 10% 1KB 1KB/s\rb 20% 2KB 1KB/s"), 2048},
        MeterCase{"NoPercentage", QStringLiteral("Uploading file.bin to /home/u/file.bin"), std::nullopt},
        MeterCase{"TooLarge", QStringLiteral("x 1% 99999999999999999999KB"), std::nullopt},
        // Fits 64 bits alone but not in terabytes: no count rather than a negative one.
        MeterCase{"TooLargeInItsUnit", QStringLiteral("x 1% 8388608T"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressMeter, FractionsPerPieceFromPercentagesOrBytes)
{
    EXPECT_EQ(ProgressMeter::fractions("12%\r45%\r"), (QList<double>{0.12, 0.45}));
    // A percentage above 100 is dropped, not clamped. With two in one piece, as in the next check,
    // the last one counts and gives 1.0.
    EXPECT_TRUE(ProgressMeter::fractions("150%").isEmpty());
    EXPECT_EQ(ProgressMeter::fractions("50% then 100%"), QList<double>{1.0});
    // 512KB of 1048576 bytes is 524288 / 1048576 = 0.5, in agreement with the percentage.
    EXPECT_EQ(ProgressMeter::fractions("f 50% 512KB 1MB/s\n", 1024 * 1024), QList<double>{0.5});
    EXPECT_TRUE(ProgressMeter::fractions("\xff 50%").isEmpty());
}

TEST(FailureText, LogExcerptTakesTheLastFourLines)
{
    // Five lines come in and "a" falls away. The error text is blank here, so the excerpt comes
    // from the output; in the last check both are filled and the error text wins.
    EXPECT_EQ(
        FailureText::logExcerpt(CommandResult{QStringLiteral("a\nb\nc\nd\ne\n"), QStringLiteral(" \n"), 1}),
        QStringLiteral("b | c | d | e"));
    EXPECT_EQ(FailureText::logExcerpt(CommandResult{std::nullopt, std::nullopt, 1}),
              QStringLiteral("no output"));
    EXPECT_EQ(FailureText::logExcerpt(CommandResult{QStringLiteral("out"), QStringLiteral("err"), 1}),
              QStringLiteral("err"));
}

struct SummaryCase
{
    const char* name;
    std::optional<QString> output;
    QString expected;
};

class SummaryTable : public ::testing::TestWithParam<SummaryCase>
{
};

TEST_P(SummaryTable, PicksTheLineThatSaysWhy)
{
    EXPECT_EQ(FailureText::summarizeSSHFailure(GetParam().output), GetParam().expected);
}

// The echoed spawn line is passed over, "Connection closed" loses to the denial before it, and a
// line with "error" in any letter case beats a later ordinary one. Otherwise the last line is
// taken, or a fixed text if none is usable.
INSTANTIATE_TEST_SUITE_P(
    Summaries, SummaryTable,
    ::testing::Values(
        SummaryCase{
            "PermissionDenied",
            QStringLiteral("spawn /usr/bin/ssh u@h\r\nu@h: Permission denied (publickey).\r\nConnection "
                           "closed\r\n"),
            QStringLiteral("u@h: Permission denied (publickey).")},
        SummaryCase{"OnlySpawnEcho", QStringLiteral("spawn /usr/bin/sftp u@h\r\n"),
                    QStringLiteral("SSH connection failed")},
        SummaryCase{"Nil", std::nullopt, QStringLiteral("SSH connection failed")},
        SummaryCase{"LastOrdinaryLine", QStringLiteral("first\nsecond\n"), QStringLiteral("second")},
        SummaryCase{"ErrorInAnyCase", QStringLiteral("x\n  Fatal ERROR here\t\nlast\n"),
                    QStringLiteral("Fatal ERROR here")}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedFolderCase
{
    const char* name;
    QByteArray errorText;
    std::optional<QByteArray> path;
};

class RefusedFolderTable : public ::testing::TestWithParam<RefusedFolderCase>
{
};

// sftp's cd names the path it resolved on the server, escaped by its log.
TEST_P(RefusedFolderTable, ReadsTheResolvedPathExactlyOrNothing)
{
    const std::optional<QString> path
        = SFTPRefusedFolder::resolvedPath(QString::fromUtf8(GetParam().errorText));
    // Stops on a mismatch, so the expected path is dereferenced below just when both values are
    // present.
    ASSERT_EQ(path.has_value(), GetParam().path.has_value());
    if (path)
        EXPECT_EQ(PathCodec::encode(*path), *GetParam().path);
}

// Octal \351 is 3*64 + 5*8 + 1 = 233, the byte 0xe9. Quotes inside a name are not escaped, so the
// path runs up to the last closing words on the line. With a line break in the name, the second
// line alone would read as a complete message about /etc/x, so nothing may be returned.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedFolderTable,
    ::testing::Values(
        RefusedFolderCase{"Plain", "Can't change directory: \"/srv/a.txt\" is not a directory\r\n",
                          QByteArray("/srv/a.txt")},
        RefusedFolderCase{"EscapedBytesQuotesAndBackslash",
                          "Can't change directory: \"/h/caf\\351 b\\\\s \"q\".txt\" is not a directory\r\n",
                          QByteArray("/h/caf\xe9 b\\s \"q\".txt")},
        RefusedFolderCase{"AfterAWarning",
                          "Warning: x\r\nCan't change directory: \"/t\" is not a directory\r\n",
                          QByteArray("/t")},
        RefusedFolderCase{"ClosingWordsInsideTheName",
                          "Can't change directory: \"/a\" is not a directory\" is not a directory\n",
                          QByteArray("/a\" is not a directory")},
        RefusedFolderCase{
            "LineBreakInTheName",
            "Can't change directory: \"/a\nCan't change directory: \"/etc/x\" is not a directory\n",
            std::nullopt},
        RefusedFolderCase{"CutByTheLog", "Can't change directory: \"/very/long/pa", std::nullopt},
        RefusedFolderCase{"BadEscape", "Can't change directory: \"/a\\9\" is not a directory\n",
                          std::nullopt},
        RefusedFolderCase{"OtherFailure", "stat remote: No such file or directory\n", std::nullopt},
        RefusedFolderCase{"RelativePath", "Can't change directory: \"a\" is not a directory\n",
                          std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
