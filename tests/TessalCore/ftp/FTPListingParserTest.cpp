/*
 * Checks how the text of an FTP folder listing becomes file entries, for the fact form of MLSD and
 * the column form of LIST. Raw bytes are first cut into rows by entryLines, and single rows are
 * then read by parseMLSDLine or parseListLine against a "now" passed in, so that dates do not
 * depend on the day of the run. Smaller helpers tell whether a row has facts, a time of day or a
 * complete mode, and round a clock difference to an offset. Rows that yield no entry come back
 * empty instead of throwing.
 */
#include "TessalCore/ftp/FTPListingParser.h"

#include "TessalCore/core/FileItem.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// MLSD times are in UTC, so the expected dates are built in that zone whatever the machine's own
// zone is.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Built in the machine's zone like the dates read from LIST, so both sides of a comparison shift
// together.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// Stands in for the date wherever a row has no readable modify fact, which makes that fallback
// visible in the cases below.
const QDateTime kNow = utc(2024, 6, 1, 12);

// One row and the entry expected from it. Where the row gives no mode, permissions holds the
// default: 0755 for a folder, 0644 for anything else.
struct MLSDCase
{
    const char* label;
    QString line;
    QString name;
    bool isDirectory;
    bool isSymlink;
    qint64 size;
    quint16 permissions;
    QDateTime date;
};

class FTPMLSDLine : public ::testing::TestWithParam<MLSDCase>
{
};

TEST_P(FTPMLSDLine, Entry)
{
    const MLSDCase& c = GetParam();
    // The folder is passed with its slash at the end, and the path check expects that slash not to
    // be doubled: "/p/" and "f" give "/p/f".
    const std::optional<FileItem> item = FTPListingParser::parseMLSDLine(c.line, QStringLiteral("/p/"), kNow);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), c.name);
    EXPECT_EQ(item->path(), QStringLiteral("/p/") + c.name);
    EXPECT_EQ(item->isDirectory(), c.isDirectory);
    EXPECT_EQ(item->isSymlink(), c.isSymlink);
    EXPECT_EQ(item->size(), c.size);
    EXPECT_EQ(item->posixPermissions(), c.permissions);
    EXPECT_EQ(item->modificationDate(), c.date);
    // The row tells one time at most, so both dates of the entry take it.
    EXPECT_EQ(item->creationDate(), c.date);
    EXPECT_EQ(item->isHidden(), c.name.startsWith(QLatin1Char('.')));
}

// 20230102030405 reads as 2 January 2023, 03:04:05, and a fraction after it is dropped, while the
// too short 2023 falls back to kNow. The perm fact does not touch the mode, so the folder keeps
// 0755. In "type=file;  .x" the first blank ends the facts and the second belongs to the name,
// which thus starts with a blank and is not hidden. A size of -5 reads as 0 and the row still
// counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, FTPMLSDLine,
    ::testing::Values(MLSDCase{"folderWithSpace", "type=dir;modify=20230102030405;perm=el; sub dir\r",
                               "sub dir", true, false, 0, 0755, utc(2023, 1, 2, 3, 4, 5)},
                      MLSDCase{"keysInAnyCase", "Type=File;Size=12;UNIX.mode=0640; a.txt", "a.txt", false,
                               false, 12, 0640, kNow},
                      MLSDCase{"fractionalSeconds", "type=file;modify=20230102030405.123; f", "f", false,
                               false, 0, 0644, utc(2023, 1, 2, 3, 4, 5)},
                      MLSDCase{"shortModify", "type=file;modify=2023; f", "f", false, false, 0, 0644, kNow},
                      MLSDCase{"symlink", "type=OS.unix=slink:/x;size=3; l", "l", false, true, 3, 0644, kNow},
                      MLSDCase{"leadingSpaceKept", "type=file;  .x", " .x", false, false, 0, 0644, kNow},
                      MLSDCase{"hidden", "type=file; .x", ".x", false, false, 0, 0644, kNow},
                      MLSDCase{"setIdBits", "type=file;unix.mode=4755; s", "s", false, false, 0, 04755, kNow},
                      MLSDCase{"negativeSize", "type=file;size=-5; n", "n", false, false, 0, 0644, kNow}),
    [](const auto& info) { return std::string(info.param.label); });

// In order: the folder itself, its parent, facts with no name after them, the name "..", a name
// with a slash and one with a tab. Names with a slash would point into another folder once joined
// to the path.
TEST(FTPMLSDLine, NoEntryForTheFolderItselfItsParentOrUnsafeNames)
{
    for (const char* line : {"type=cdir; /p", "type=pdir; /", "type=file;size=1", "type=dir; ..",
                             "type=file; a/b", "type=file; a\tb"})
        EXPECT_FALSE(FTPListingParser::parseMLSDLine(QString::fromUtf8(line), QStringLiteral("/p"))) << line;
}

// LIST lines are read in the local zone, against a fixed now.
TEST(FTPListLine, YearTimeAndLinkForms)
{
    const QDateTime now = local(2024, 6, 1, 12);
    const auto folder = FTPListingParser::parseListLine(
        QStringLiteral("drwxr-xr-x    2 0 0 4096 Mar 5  2021 old folder"), QStringLiteral("/p"), now);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name(), QStringLiteral("old folder"));
    EXPECT_TRUE(folder->isDirectory());
    // A row with a year has no time of day, so the date is midnight. The two blanks before 2021
    // are padding between columns.
    EXPECT_EQ(folder->modificationDate(), local(2021, 3, 5));

    const auto recent = FTPListingParser::parseListLine(
        QStringLiteral("-rw-r--r--    1 0 0 12 May 30 09:15 f.txt"), QStringLiteral("/p"), now);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->size(), 12);
    // 30 May lies before now, 1 June 2024, so the missing year is the current one.
    EXPECT_EQ(recent->modificationDate(), local(2024, 5, 30, 9, 15));
    EXPECT_EQ(recent->posixPermissions(), 0644);

    // 31 December 23:59 read on 1 January lies ahead: it is last year's.
    const auto yearEnd = FTPListingParser::parseListLine(QStringLiteral("-rw-r--r-- 1 0 0 1 Dec 31 23:59 e"),
                                                         QStringLiteral("/"), local(2024, 1, 1, 0, 30));
    ASSERT_TRUE(yearEnd);
    EXPECT_EQ(yearEnd->modificationDate(), local(2023, 12, 31, 23, 59));
    // Joined to the root, the name gets one slash and not two.
    EXPECT_EQ(yearEnd->path(), QStringLiteral("/e"));

    const auto link = FTPListingParser::parseListLine(
        QStringLiteral("lrwxrwxrwx 1 0 0 6 Jan 1 2020 link -> target"), QStringLiteral("/p"), now);
    ASSERT_TRUE(link);
    // The name ends before " -> "; the target is not kept in it.
    EXPECT_EQ(link->name(), QStringLiteral("link"));
    EXPECT_TRUE(link->isSymlink());
    EXPECT_FALSE(link->isDirectory());
    EXPECT_EQ(link->posixPermissions(), 0777);

    // One blank after the year ends the column, and the second is the first character of the name.
    const auto spaced = FTPListingParser::parseListLine(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 1 2020  lead"),
                                                        QStringLiteral("/p"), now);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->name(), QStringLiteral(" lead"));
    // This row stops after the date. Without a name there is no entry, just as for the "total"
    // line and for "..".
    EXPECT_FALSE(FTPListingParser::parseListLine(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 1 2020"),
                                                 QStringLiteral("/")));
    EXPECT_FALSE(FTPListingParser::parseListLine(QStringLiteral("total 8"), QStringLiteral("/")));
    EXPECT_FALSE(FTPListingParser::parseListLine(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 1 2020 .."),
                                                 QStringLiteral("/")));
}

TEST(FTPListLine, ANegativeSizeIsNoSize)
{
    // The minus sign must not keep the size column from being recognized: the row is still an
    // entry, with size 0.
    const auto item = FTPListingParser::parseListLine(QStringLiteral("-rw-r--r-- 1 0 0 -1000 Mar 5 2021 f"),
                                                      QStringLiteral("/p"), local(2024, 6, 1, 12));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->size(), 0);
}

TEST(FTPListLine, TimeOfDayColumn)
{
    EXPECT_TRUE(FTPListingParser::carriesTimeOfDay(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 1 10:00 a")));
    // The colon is looked for in the date column: one in the name "a:b" after a year does not
    // count. The third row has a time but no name, so it is no entry row.
    EXPECT_FALSE(FTPListingParser::carriesTimeOfDay(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 1 2020 a:b")));
    EXPECT_FALSE(FTPListingParser::carriesTimeOfDay(QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 10:00")));
}

// In a listing whose lines end at LF, a name that held one leaves a piece
// without facts: only the fact form is an entry line.
TEST(FTPMLSDLine, EntryLinesHaveFactsBeforeTheName)
{
    EXPECT_TRUE(FTPListingParser::isMLSDEntryLine(QStringLiteral("type=file;size=1; a b")));
    EXPECT_TRUE(FTPListingParser::isMLSDEntryLine(QStringLiteral("type=file;size=1;  leading blank")));
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QStringLiteral("b")));
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QStringLiteral("rest of a name")));
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QStringLiteral("type=file;size=1 no semicolon")));
    // An empty fact, and one without an equals sign, spoil the row even though a semicolon and a
    // blank stand before the name.
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QStringLiteral("type=file;;x; name")));
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QStringLiteral(" name without facts")));
    EXPECT_FALSE(FTPListingParser::isMLSDEntryLine(QString()));
}

// A mode is set on a new file only where the listing gave all of it.
TEST(FTPListingMode, OnlyAWholeModeCounts)
{
    // The flag tells the form of the row: true for MLSD facts, false for LIST columns. The prefix
    // 0o is accepted, and parseMLSDLine must agree and read 0o755 as 0755.
    EXPECT_TRUE(FTPListingParser::listsMode(QStringLiteral("type=file;unix.mode=0640; f"), true));
    EXPECT_TRUE(FTPListingParser::listsMode(QStringLiteral("type=file;unix.mode=0o755; f"), true));
    EXPECT_EQ(
        FTPListingParser::parseMLSDLine(QStringLiteral("type=file;unix.mode=0o755; f"), QStringLiteral("/"))
            ->posixPermissions(),
        0755);
    EXPECT_FALSE(FTPListingParser::listsMode(QStringLiteral("type=file;size=3; f"), true));
    // A fact that is no octal number counts as no mode, the same as a missing one.
    EXPECT_FALSE(FTPListingParser::listsMode(QStringLiteral("type=file;unix.mode=rw; f"), true));
    EXPECT_TRUE(FTPListingParser::listsMode(QStringLiteral("-rwxr-x--- 1 0 0 1 Jan 1 2020 f"), false));
    // The letters s and t stand for bits beyond the nine of read, write and execute; a LIST row
    // showing one does not count as giving a mode.
    EXPECT_FALSE(FTPListingParser::listsMode(QStringLiteral("-rwsr-xr-x 1 0 0 1 Jan 1 2020 f"), false));
    EXPECT_FALSE(FTPListingParser::listsMode(QStringLiteral("drwxrwxrwt 1 0 0 1 Jan 1 2020 tmp"), false));
}

// Both values are in seconds, and the sign is kept.
struct OffsetCase
{
    double difference;
    double offset;
};

class FTPClockOffset : public ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(FTPClockOffset, NearestQuarterHourWithinFourteenHours)
{
    EXPECT_EQ(FTPListingParser::clockOffset(GetParam().difference), GetParam().offset);
}

// A quarter hour is 900 seconds. 3:07:29 is 11249, or 12.499 quarters, and rounds down to 3:00;
// 3:07:30 is 11250, exactly 12.5, and rounds away from zero to 3:15, likewise below zero. Fourteen
// hours still count, but fifteen give 0 instead of being cut to fourteen.
INSTANTIATE_TEST_SUITE_P(Differences, FTPClockOffset,
                         ::testing::Values(OffsetCase{3 * 3600 + 7 * 60 + 29, 3 * 3600},
                                           OffsetCase{3 * 3600 + 7 * 60 + 30, 3 * 3600 + 15 * 60},
                                           OffsetCase{-(3 * 3600 + 7 * 60 + 30), -(3 * 3600 + 15 * 60)},
                                           OffsetCase{14 * 3600, 14 * 3600}, OffsetCase{15 * 3600, 0},
                                           OffsetCase{-15 * 3600, 0}, OffsetCase{20, 0}));

// Raw bytes of a whole listing and the rows that must be left, without their line ends.
struct ListingLines
{
    const char* label;
    bool isMLSD;
    QByteArray listing;
    QStringList lines;
};

class FTPListingLines : public ::testing::TestWithParam<ListingLines>
{
};

TEST_P(FTPListingLines, RowsEndOnlyWhereTheServerEndsThem)
{
    EXPECT_EQ(FTPListingParser::entryLines(GetParam().listing, GetParam().isMLSD, FTPFilenameEncoding::utf8),
              GetParam().lines);
}

// Where rows end at CR LF, a lone LF or CR is part of a name, and the row holding it is dropped
// whole. Cutting it instead would give a false row such as "forged.txt", or turn "car\rriage" into
// a second "car". Where rows end at LF alone, empty rows are skipped, and a piece without facts
// also takes the row before it: "y" drops "x", whose name was cut, and "z" stays. A last row
// without a line end is kept.
INSTANTIATE_TEST_SUITE_P(
    Listings, FTPListingLines,
    ::testing::Values(
        ListingLines{"ForgedListRow",
                     false,
                     "-rw-r--r-- 1 0 0 3 Jan 01 2020 evil\n-rw-r--r-- 1 0 0 999 Jan 01 2020 forged.txt\r\n"
                     "-rw-r--r-- 1 0 0 5 Jan 01 2020 plain\r\n",
                     {QStringLiteral("-rw-r--r-- 1 0 0 5 Jan 01 2020 plain")}},
        ListingLines{"CarriageReturnInside",
                     false,
                     "-rw-r--r-- 1 0 0 3 Jan 01 2020 car\rriage\r\n-rw-r--r-- 1 0 0 1 Jan 01 2020 car\r\n",
                     {QStringLiteral("-rw-r--r-- 1 0 0 1 Jan 01 2020 car")}},
        ListingLines{"TrailingCarriageReturn",
                     true,
                     "type=file;size=1; trail\r\r\ntype=file;size=2; trail\r\n",
                     {QStringLiteral("type=file;size=2; trail")}},
        ListingLines{"ForgedMLSDRow",
                     true,
                     "type=file;size=1; a\ntype=file;size=999; forged\r\ntype=dir; d\r\n",
                     {QStringLiteral("type=dir; d")}},
        ListingLines{"NoLastLineEnd",
                     true,
                     "type=file;size=1; a\r\ntype=file;size=2; b",
                     {QStringLiteral("type=file;size=1; a"), QStringLiteral("type=file;size=2; b")}},
        ListingLines{"LineFeedOnly",
                     false,
                     "-rw-r--r-- 1 0 0 3 Jan 01 2020 a\n\n-rw-r--r-- 1 0 0 3 Jan 01 2020 b\n",
                     {QStringLiteral("-rw-r--r-- 1 0 0 3 Jan 01 2020 a"),
                      QStringLiteral("-rw-r--r-- 1 0 0 3 Jan 01 2020 b")}},
        ListingLines{"LineFeedOnlyMLSDCutName",
                     true,
                     "type=file; x\ny\ntype=file; z\n",
                     {QStringLiteral("type=file; z")}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
