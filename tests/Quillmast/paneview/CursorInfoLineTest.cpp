/*
 * Checks the name and details text composed for the item under the cursor. Items are built in
 * memory and the dates and locale are fixed, so the results do not depend on the machine's files
 * or settings.
 */
#include "Quillmast/model/paneview/CursorInfoLine.h"

#include "TessalCore/core/FileItem.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace {

// The path only has to look plausible, as no file is read.
FileItem item(const QString& name, bool isDirectory, qint64 size, const QDateTime& date)
{
    FileItem item;
    item.setPath(QStringLiteral("/data/") + name);
    item.setName(name);
    item.setDirectory(isDirectory);
    item.setSize(size);
    item.setModificationDate(date);
    return item;
}

const QDateTime kAfternoon(QDate(2024, 3, 7), QTime(15, 10));
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(CursorInfoLine, ShowsTheSizeWithDigitGroupingAndTheDate)
{
    // Two spaces separate size, date and time. Month and day have no leading zeros, the year keeps
    // two digits, and 15:10 becomes 3:10p.
    EXPECT_EQ(CursorInfoLine::of(item(QStringLiteral("a.bin"), false, 1234567, kAfternoon), kEnglish),
              (CursorInfoLine{QStringLiteral("a.bin"), QStringLiteral("1,234,567  3-7-24  3:10p")}));
}

// A marker takes the place of the size, so the 0 passed for a folder is never shown; the name ..
// gets a marker of its own.
TEST(CursorInfoLine, MarksFoldersAndTheParentEntry)
{
    EXPECT_EQ(CursorInfoLine::of(item(QStringLiteral("src"), true, 0, kAfternoon), kEnglish).details,
              QStringLiteral("\u25BASUB-DIR\u25C4  3-7-24  3:10p"));
    EXPECT_TRUE(CursorInfoLine::of(item(QStringLiteral(".."), true, 0, kAfternoon), kEnglish)
                    .details.startsWith(QStringLiteral("\u25BAUP--DIR\u25C4  ")));
}

TEST(CursorInfoLine, PutsANameWithLineBreaksOnOneLine)
{
    EXPECT_EQ(CursorInfoLine::of(item(QStringLiteral("two\nlines"), false, 1, kAfternoon), kEnglish).name,
              QStringLiteral("two lines"));
}

TEST(CursorInfoLine, IsEmptyWithoutACursorItem)
{
    EXPECT_EQ(CursorInfoLine::of(std::nullopt, kEnglish), CursorInfoLine{});
}

// Hours 0 and 12 are both written as 12 and differ only in the suffix: 0:05 gives 12:05a and 12:00
// gives 12:00p.
TEST(CursorInfoLine, WritesMidnightAndNoonOnATwelveHourClock)
{
    EXPECT_EQ(CursorInfoLine::dateText(QDateTime(QDate(2009, 12, 31), QTime(0, 5))),
              QStringLiteral("12-31-09  12:05a"));
    EXPECT_EQ(CursorInfoLine::dateText(QDateTime(QDate(2009, 1, 1), QTime(12, 0))),
              QStringLiteral("1-1-09  12:00p"));
}

}  // namespace
