/*
 * Checks the text a list row shows in each column, including relative dates, permissions and
 * account names. Dates are formatted against a manual clock with a fixed locale and zone, so
 * results do not depend on the machine or the day of the run. ListCellText takes a file item, a
 * column and a row context and picks the text, handing dates to the formatter and, once one is
 * set, folder sizes to a hook. Small builders produce a standard item that the table rows adjust
 * for the one property they test.
 */
#include "Quillmast/model/columns/ListCellText.h"

#include "tests/support/QtPrinters.h"

#include "Quillmast/model/columns/AccountNames.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/Clock.h"

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace listCellTextTest {

namespace {

const QLocale kUsEnglish(QLocale::English, QLocale::UnitedStates);
const QTimeZone kZone(3600);  // a fixed UTC+1, so no daylight-saving change interferes
// An em dash marks a date that is unknown, as distinct from the empty text of cells that do not
// apply.
const QString kNoDate = QStringLiteral("\u2014");

// Thursday 14 March 2024, 15:30 in kZone.
QDateTime now()
{
    return QDateTime(QDate(2024, 3, 14), QTime(15, 30), kZone);
}

QDateTime at(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kZone);
}

// The short time format's space may be a narrow no-break space in newer
// locale data; the tests compare plain spaces.
QString plain(QString text)
{
    return text.replace(QChar(0x202F), QLatin1Char(' '));
}

struct DateCase
{
    const char* label;
    QDateTime date;
    const char* expected;
};

class NaturalDateTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(NaturalDateTest, FormatsRelativeToTheClock)
{
    // The clock holds UTC, so the formatter must convert to its own zone before it decides what
    // counts as today.
    const ManualClock clock(now().toUTC());
    const NaturalDateFormatter formatter(clock, kUsEnglish, kZone);
    EXPECT_EQ(plain(formatter.format(GetParam().date)), QString::fromUtf8(GetParam().expected));
}

// Today and yesterday go by calendar date, so 22:00 is still today although it lies ahead. The
// weekday form ends at seven whole days: 7 March 16:00 is 6 days and 23.5 hours back, 15:30 is
// exactly seven. Tomorrow at 10:00 is 18.5 hours ahead, less than a whole day, and also gets a
// weekday, while 16 March already gets a full date. Other years drop the time.
INSTANTIATE_TEST_SUITE_P(
    Dates, NaturalDateTest,
    ::testing::Values(DateCase{"today", at(2024, 3, 14, 9, 5), "Today, 9:05 AM"},
                      DateCase{"todayMidnight", at(2024, 3, 14, 0, 0), "Today, 12:00 AM"},
                      DateCase{"laterToday", at(2024, 3, 14, 22, 0), "Today, 10:00 PM"},
                      DateCase{"yesterday", at(2024, 3, 13, 23, 59), "Yesterday, 11:59 PM"},
                      DateCase{"threeDays", at(2024, 3, 11, 10, 0), "Monday, 10:00 AM"},
                      DateCase{"justUnderSevenDays", at(2024, 3, 7, 16, 0), "Thursday, 4:00 PM"},
                      DateCase{"sevenDays", at(2024, 3, 7, 15, 30), "Mar 7, 3:30 PM"},
                      DateCase{"eightDays", at(2024, 3, 6, 10, 0), "Mar 6, 10:00 AM"},
                      DateCase{"januaryFirst", at(2024, 1, 1, 8, 0), "Jan 1, 8:00 AM"},
                      DateCase{"earlierYear", at(2023, 12, 30, 10, 0), "Dec 30, 2023"},
                      DateCase{"tomorrow", at(2024, 3, 15, 10, 0), "Friday, 10:00 AM"},
                      DateCase{"dayAfterTomorrow", at(2024, 3, 16, 10, 0), "Mar 16, 2024"},
                      DateCase{"nextYear", at(2025, 6, 1, 10, 0), "Jun 1, 2025"},
                      DateCase{"farFuture", at(2030, 1, 1, 0, 0), "Jan 1, 2030"},
                      // 23:30 UTC on the 13th is already the 14th in kZone.
                      DateCase{"otherZone", QDateTime(QDate(2024, 3, 13), QTime(23, 30), Qt::UTC),
                               "Today, 12:30 AM"}),
    [](const auto& info) { return std::string(info.param.label); });

// The C locale must still give a 12-hour clock with AM or PM. These comparisons skip plain(), so
// the space before AM must be an ordinary one.
TEST(NaturalDateFormatterTest, TheCLocaleShowsTodayInTheListsOwnTimeForm)
{
    const ManualClock clock(now().toUTC());
    const NaturalDateFormatter formatter(clock, QLocale::c(), kZone);
    EXPECT_EQ(formatter.format(at(2024, 3, 14, 8, 56)), "Today, 8:56 AM");
    EXPECT_EQ(formatter.format(at(2024, 3, 13, 21, 36)), "Yesterday, 9:36 PM");
    EXPECT_EQ(formatter.format(at(2024, 3, 1, 21, 36)), "Mar 1, 9:36 PM");
}

TEST(NaturalDateFormatterTest, WholeDaysCountAcrossADaylightSavingChange)
{
    // Europe/Berlin moved to summer time on 31 March 2024: 7 calendar days
    // back from 7 April 10:00 is 31 March 10:00, only 167 hours earlier.
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the system's database, so without it the test is skipped rather than
    // failed.
    if (!berlin.isValid())
        GTEST_SKIP() << "no Europe/Berlin in the time-zone database";
    const ManualClock clock(QDateTime(QDate(2024, 4, 7), QTime(10, 0), berlin).toUTC());
    const NaturalDateFormatter formatter(clock, kUsEnglish, berlin);
    // Dividing the 167 elapsed hours by 24 would give six days and the text "Sunday, 10:00 AM".
    // One minute later, at 10:01, the seventh calendar day is not complete and the weekday form is
    // right.
    EXPECT_EQ(plain(formatter.format(QDateTime(QDate(2024, 3, 31), QTime(10, 0), berlin))),
              "Mar 31, 10:00 AM");
    EXPECT_EQ(plain(formatter.format(QDateTime(QDate(2024, 3, 31), QTime(10, 1), berlin))),
              "Sunday, 10:01 AM");
}

// The tests rely on these values: 12000 bytes reads as "12 KB" in units of 1000, and the dates
// fall on the day of now() and 13 days before it. Owner and group are left unset on purpose of the
// ownerRoot and groupRoot rows, which expect the initial ids to read as root.
FileItem file(const QString& name)
{
    FileItem item;
    item.setName(name);
    item.setPath(QStringLiteral("/data/") + name);
    item.setSize(12000);
    item.setModificationDate(at(2024, 3, 14, 9, 5));
    item.setCreationDate(at(2024, 3, 1, 9, 0));
    item.setPosixPermissions(0644);
    return item;
}

// Keeps the 12000 bytes from file(), so a folder that showed its own size would be noticed in the
// size column.
FileItem folder(const QString& name)
{
    FileItem item = file(name);
    item.setDirectory(true);
    item.setPosixPermissions(0755);
    return item;
}

// Works on its own copy and returns it, which lets a table row change one property within an
// expression.
FileItem with(FileItem item, const std::function<void(FileItem&)>& change)
{
    change(item);
    return item;
}

struct TextCase
{
    const char* label;
    FileItem item;
    FileColumn column;
    ListCellText::RowContext context;
    QString expected;
};

TEST(ListCellTextTest, TextOfEachColumn)
{
    const ManualClock clock(now().toUTC());
    const ListCellText texts(NaturalDateFormatter(clock, kUsEnglish, kZone));
    const ListCellText::RowContext local;
    // The false marks the row as not local. It blanks the creation date to a dash even though the
    // item has one.
    const ListCellText::RowContext remote{false, std::nullopt};
    // Each line-break character becomes one space, so a carriage return plus line feed gives two.
    // Only the last suffix counts as the extension, and a leading dot does not start one. The
    // parent entry shows its name and is blank elsewhere, even for dates, where ordinary rows show
    // a dash. Unknown ids appear as unsigned numbers: 3999999999 would turn negative in a signed
    // 32-bit type. The root rows need a system where user 0 and group 0 both have that name, as on
    // Linux.
    const TextCase cases[] = {
        {"name", file("report.txt"), FileColumn::name, local, "report.txt"},
        {"nameWithBreaks", file("a\nb\r\nc\u2028d"), FileColumn::name, local, "a b  c d"},
        {"ext", file("archive.tar.gz"), FileColumn::ext, local, "gz"},
        {"extOfDotFile", file(".bashrc"), FileColumn::ext, local, ""},
        {"extNone", file("Makefile"), FileColumn::ext, local, ""},
        {"sizeOfFile", file("a.bin"), FileColumn::size, local, "12 KB"},
        {"sizeOfFolder", folder("src"), FileColumn::size, local, "Folder"},
        {"date", file("a"), FileColumn::date, local, "Today, 9:05 AM"},
        {"dateAtEpoch",
         with(file("a"),
              [](FileItem& i) { i.setModificationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)); }),
         FileColumn::date, local, kNoDate},
        {"dateBeforeEpoch",
         with(file("a"),
              [](FileItem& i) {
                  // This date has a negative number of seconds since the epoch. A check for zero
                  // alone would let it through and show "Jul 20, 1969".
                  i.setModificationDate(QDateTime(QDate(1969, 7, 20), QTime(20, 17), Qt::UTC));
              }),
         FileColumn::date, local, kNoDate},
        {"dateMissing", with(file("a"), [](FileItem& i) { i.setModificationDate(QDateTime()); }),
         FileColumn::date, local, kNoDate},
        {"dateAddedMissing", file("a"), FileColumn::dateAdded, local, kNoDate},
        {"dateAdded", with(file("a"), [](FileItem& i) { i.setDateAdded(at(2024, 3, 13, 8, 0)); }),
         FileColumn::dateAdded, local, "Yesterday, 8:00 AM"},
        {"dateLastOpened", with(file("a"), [](FileItem& i) { i.setDateLastOpened(at(2023, 2, 1, 8, 0)); }),
         FileColumn::dateLastOpened, local, "Feb 1, 2023"},
        {"dateCreatedLocal", file("a"), FileColumn::dateCreated, local, "Mar 1, 9:00 AM"},
        {"dateCreatedRemote", file("a"), FileColumn::dateCreated, remote, kNoDate},
        {"tags",
         with(file("a"),
              [](FileItem& i) {
                  // Two tags are needed to show the separator, a comma and a space.
                  i.setTags(QStringList{"Red", "Work"});
              }),
         FileColumn::tags, local, "Red, Work"},
        {"tagsUnread", file("a"), FileColumn::tags, local, ""},
        {"gitModified", file("a"), FileColumn::git, {true, GitStatus::modified}, "M"},
        {"gitConflicted", file("a"), FileColumn::git, {true, GitStatus::conflicted}, "!"},
        {"gitUntracked", file("a"), FileColumn::git, {true, GitStatus::untracked}, "?"},
        {"gitNone", file("a"), FileColumn::git, local, ""},
        {"kindOfFolder", folder("src"), FileColumn::kind, local, "Folder"},
        {"location", with(file("a"), [](FileItem& i) { i.setRelativePath(QStringLiteral("sub/dir")); }),
         FileColumn::relativePath, local, "sub/dir"},
        {"locationNone", file("a"), FileColumn::relativePath, local, ""},
        {"icon", file("a"), FileColumn::icon, local, ""},
        {"parentName", FileItem::parentDirectoryEntry("/data"), FileColumn::name, local, "[..]"},
        {"parentSize", FileItem::parentDirectoryEntry("/data"), FileColumn::size, local, ""},
        {"parentPermissions", FileItem::parentDirectoryEntry("/data"), FileColumn::permissions, local, ""},
        {"parentDate", FileItem::parentDirectoryEntry("/data"), FileColumn::date, local, ""},
        {"groupHeader", FileItem::groupHeader("Images", 3, 0), FileColumn::name, local, ""},
        {"ownerRoot", file("a"), FileColumn::owner, local, "root"},
        {"groupRoot", file("a"), FileColumn::group, local, "root"},
        {"ownerUnknown", with(file("a"), [](FileItem& i) { i.setOwnerUID(3999999999u); }), FileColumn::owner,
         local, "3999999999"},
        {"groupUnknown", with(file("a"), [](FileItem& i) { i.setOwnerGID(3999999998u); }), FileColumn::group,
         local, "3999999998"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(plain(texts.text(c.item, c.column, c.context)), c.expected) << c.label;
}

TEST(ListCellTextTest, FolderSizesComeFromTheHook)
{
    // No dates are read in this test, so the real clock cannot affect the result.
    ListCellText texts(Clock::system());
    // The hook replaces the fixed word "Folder" for directories. Ordinary files keep their
    // formatted size, and the parent entry stays blank even with a hook set.
    texts.setFolderSizeText([](const FileItem& item) { return QStringLiteral("size of ") + item.name(); });
    EXPECT_EQ(texts.text(folder("src"), FileColumn::size, {}), "size of src");
    EXPECT_EQ(texts.text(file("a.bin"), FileColumn::size, {}), "12 KB");
    EXPECT_EQ(texts.text(FileItem::parentDirectoryEntry("/data"), FileColumn::size, {}), "");
}

// The mode is written in octal in the table and may include bits above the nine permission bits.
struct PermissionsCase
{
    bool isDirectory;
    bool isSymlink;
    quint16 mode;
    const char* expected;
};

class PermissionsTextTest : public ::testing::TestWithParam<PermissionsCase>
{
};

TEST_P(PermissionsTextTest, TenCharacters)
{
    // The item starts as a plain file with mode 0644, so the three setters below must replace
    // everything that the text depends on.
    FileItem item = file("a");
    item.setDirectory(GetParam().isDirectory);
    item.setSymlink(GetParam().isSymlink);
    item.setPosixPermissions(GetParam().mode);
    const ListCellText texts(Clock::system());
    EXPECT_EQ(texts.text(item, FileColumn::permissions, {}), QLatin1String(GetParam().expected));
}

// The first character comes from the item's flags and not from the mode; the other nine come from
// the low permission bits. The bits above them are not shown: 04711 reads as rwx--x--x without an
// s, and 01730 as rwx-wx--- without a t.
INSTANTIATE_TEST_SUITE_P(Modes, PermissionsTextTest,
                         ::testing::Values(PermissionsCase{false, false, 0644, "-rw-r--r--"},
                                           PermissionsCase{true, false, 0755, "drwxr-xr-x"},
                                           PermissionsCase{false, true, 0777, "lrwxrwxrwx"},
                                           PermissionsCase{false, false, 0, "----------"},
                                           PermissionsCase{false, false, 04711, "-rwx--x--x"},
                                           PermissionsCase{true, false, 01730, "drwx-wx---"},
                                           PermissionsCase{false, false, 0070, "----rwx---"}));

TEST(AccountNamesTest, NamesAreAnsweredAgainFromTheCache)
{
    // The account running the test differs between machines, so no fixed name can be expected,
    // just one that is not empty and is the same when asked again.
    const uid_t uid = getuid();
    const QString first = AccountNames::userName(uid);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(AccountNames::userName(uid), first);
    // Group 0 has a fixed expected name, which again assumes Linux naming.
    EXPECT_EQ(AccountNames::groupName(0), "root");
}

}  // namespace

}  // namespace listCellTextTest
