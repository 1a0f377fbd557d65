#include "TessalCore/sftp/LsLineParser.h"

#include "TessalCore/core/FileItem.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace lsLineParserTest {

namespace {

struct PermissionCase
{
    const char* mode;
    quint16 bits;
};

class ParsePermissionsTest : public ::testing::TestWithParam<PermissionCase>
{
};

TEST_P(ParsePermissionsTest, ReadsTheThreeTriples)
{
    EXPECT_EQ(LsLineParser::parsePermissions(QString::fromLatin1(GetParam().mode)), GetParam().bits);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParsePermissionsTest,
    ::testing::Values(PermissionCase{"-rw-r--r--", 0644}, PermissionCase{"drwxr-xr-x", 0755},
                      PermissionCase{"-rwsr-sr-t", 0755}, PermissionCase{"-rwSr-Sr-T", 0644},
                      PermissionCase{"-rwxrwxrws", 0776}, PermissionCase{"lrwxrwxrwx", 0777},
                      PermissionCase{"----------", 0}, PermissionCase{"-rwxrwxrw", 0644},
                      PermissionCase{"", 0644}));

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

std::optional<FileItem> parse(const char* line, const char* parent = "/srv",
                              std::optional<QString> knownName = std::nullopt)
{
    return LsLineParser::parse(QString::fromUtf8(line), QString::fromUtf8(parent), knownName, true, kNow);
}

TEST(LsLineParserTest, ReadsAFileLine)
{
    const std::optional<FileItem> item = parse("-rw-r--r--  1 qm qm  1234 Jan  5  2019 notes.txt\r\n");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), QStringLiteral("notes.txt"));
    EXPECT_EQ(item->path(), QStringLiteral("/srv/notes.txt"));
    EXPECT_EQ(item->size(), 1234);
    EXPECT_FALSE(item->isDirectory());
    EXPECT_EQ(item->posixPermissions(), 0644);
    EXPECT_EQ(item->modificationDate(), QDateTime(QDate(2019, 1, 5), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(item->creationDate(), item->modificationDate());
}

TEST(LsLineParserTest, KeepsLeadingAndInnerBlanksOfTheName)
{
    const std::optional<FileItem> item = parse("-rw-r--r-- 1 qm qm 0 Jan 5 2019  x  y", "/srv/");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), QStringLiteral(" x  y"));
    EXPECT_EQ(item->path(), QStringLiteral("/srv/ x  y"));
}

TEST(LsLineParserTest, SymlinkDropsItsTarget)
{
    const std::optional<FileItem> item = parse("lrwxrwxrwx 1 qm qm 4 Jan 5 2019 lnk -> target", "/");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), QStringLiteral("lnk"));
    EXPECT_EQ(item->path(), QStringLiteral("/lnk"));
    EXPECT_TRUE(item->isSymlink());
}

TEST(LsLineParserTest, HiddenFolderLine)
{
    const std::optional<FileItem> item = parse("drwxr-xr-x 2 qm qm 4096 Jan 5 2019 .cache");
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isDirectory());
    EXPECT_TRUE(item->isHidden());
}

TEST(LsLineParserTest, LinesThatAreNoEntriesGiveNothing)
{
    for (const char* line : {"total 12", "-rw-r--r-- 1 qm qm 0 Jan 5 2019",
                             "-rw-r--r- 1 qm qm 0 Jan 5 2019 x", "drwxr-xr-x 2 qm qm 4096 Jan 5 2019 .",
                             "drwxr-xr-x 2 qm qm 4096 Jan 5 2019 ..", "sftp> cd \"/a b c d e f g h i j\""})
        EXPECT_FALSE(parse(line)) << line;
}

TEST(LsLineParserTest, KnownNameReplacesTheLinesName)
{
    const std::optional<FileItem> root
        = parse("drwxr-xr-x 2 root root 4096 Jan 5 2019 /", "/", QStringLiteral("/"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), QStringLiteral("/"));
    EXPECT_EQ(root->path(), QStringLiteral("/"));
}

TEST(LsLineParserTest, SizeThatIsNoNumberIsZero)
{
    const std::optional<FileItem> item = parse("-rw-r--r-- 1 qm qm 1,2 Jan 5 2019 x");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->size(), 0);
}

TEST(LsLineParserTest, FutureTimeBelongsToTheYearBefore)
{
    EXPECT_EQ(LsLineParser::parseDate(QStringLiteral("Dec"), QStringLiteral("31"), QStringLiteral("23:00"),
                                      true, kNow),
              QDateTime(QDate(2025, 12, 31), QTime(23, 0), QTimeZone::utc()));
    EXPECT_EQ(LsLineParser::parseDate(QStringLiteral("Mar"), QStringLiteral("1"), QStringLiteral("08:15"),
                                      true, kNow),
              QDateTime(QDate(2026, 3, 1), QTime(8, 15), QTimeZone::utc()));
}

TEST(LsLineParserTest, YearOutsideTheRangeGivesNoDateAndTheItemIsDatedNow)
{
    EXPECT_FALSE(LsLineParser::parseDate(QStringLiteral("Jan"), QStringLiteral("5"), QStringLiteral("1969"),
                                         true, kNow));
    const std::optional<FileItem> item = parse("-rw-r--r-- 1 qm qm 0 Jan 5 1969 x");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->modificationDate(), kNow);
}

}  // namespace

}  // namespace lsLineParserTest
