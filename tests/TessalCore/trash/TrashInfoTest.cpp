/*
 * Checks the text of a ".trashinfo" record both ways: format writes path and date, and parse reads
 * them back or refuses the text.
 */
#include "TessalCore/trash/TrashInfo.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TrashInfoTest, percentEncodesThePathAndReadsItBackByItsBytes)
{
    // \xff is not valid UTF-8, so the path survives only if it is carried byte by byte.
    const QString path = PathCodec::decode(QByteArray("/home/u/a b%c/caf\xc3\xa9 \xff.txt"));
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 7, 9));

    const QByteArray content = TrashInfo::format(path, date);

    // The percent sign itself becomes %25, or "b%c" could not be read back; slashes stay as they
    // are.
    EXPECT_EQ(content,
              QByteArray("[Trash Info]\nPath=/home/u/a%20b%25c/caf%C3%A9%20%FF.txt\n"
                         "DeletionDate=2024-03-05T14:07:09\n"));
    const auto info = TrashInfo::parse(content, QString());
    ASSERT_TRUE(info);
    EXPECT_EQ(PathCodec::encode(info->originalPath), PathCodec::encode(path));
    EXPECT_EQ(info->deletionDate, date);
}

TEST(TrashInfoTest, relativePathsLieBelowTheTopFolder)
{
    const auto info = TrashInfo::parse("[Trash Info]\nPath=docs/a%20b\nDeletionDate=2024-01-01T00:00:00\n",
                                       QStringLiteral("/media/usb"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->originalPath, QStringLiteral("/media/usb/docs/a b"));
}

// In turn: no header, a foreign header, no path, a NUL in the path, and two paths that climb out
// of the top folder. In the last, %2E%2E becomes ".." only after decoding, so the check must
// follow the decoding.
TEST(TrashInfoTest, refusesTextsWithoutARecord)
{
    EXPECT_FALSE(TrashInfo::parse("Path=/a\n", QString()));
    EXPECT_FALSE(TrashInfo::parse("[Other]\nPath=/a\n", QString()));
    EXPECT_FALSE(TrashInfo::parse("[Trash Info]\nDeletionDate=2024-01-01T00:00:00\n", QString()));
    EXPECT_FALSE(TrashInfo::parse("[Trash Info]\nPath=/a%00b\n", QString()));
    EXPECT_FALSE(TrashInfo::parse("[Trash Info]\nPath=../../etc/x\n", QStringLiteral("/media/usb")));
    EXPECT_FALSE(TrashInfo::parse("[Trash Info]\nPath=a/%2E%2E/%2E%2E/x\n", QStringLiteral("/media/usb")));
}

}  // namespace
