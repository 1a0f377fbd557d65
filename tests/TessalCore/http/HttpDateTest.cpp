/*
 * Runs HttpDate::parse over a table of texts, each with the UTC time it stands for or nothing when
 * it must be refused. Accepted are the fixed-length form, the older form with a full weekday name
 * and a two-digit year, and the asctime form. The parser gets the current time as an argument,
 * which settles the century of two-digit years.
 */
#include "TessalCore/http/HttpDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace httpDateTest {

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

struct DateCase
{
    const char* name;
    QByteArray text;
    std::optional<QDateTime> expected;
};

// googletest finds this through the namespace of DateCase, so the two must stay together; without
// it a failure would show raw bytes.
void PrintTo(const DateCase& dateCase, std::ostream* os)
{
    *os << dateCase.text.toStdString();
}

class HttpDateTest : public ::testing::TestWithParam<DateCase>
{
};

// "now" is fixed, so the century of the two-digit years does not move.
TEST_P(HttpDateTest, ReadsTheThreeFormsAndNothingElse)
{
    const auto date = HttpDate::parse(GetParam().text, utc(2026, 12, 17, 9, 0, 0));
    EXPECT_EQ(date, GetParam().expected);
    // Comparing two QDateTime values compares only the moment, so the zone needs a check of its
    // own.
    if (date)
        EXPECT_EQ(date->timeZone(), QTimeZone::utc());
}

const auto kExample = utc(1994, 11, 6, 8, 49, 37);

// With now in December 2026, the year 76 becomes 2076, just under fifty years ahead, while 80
// would be 2080, more than fifty ahead, and so becomes 1980. Second 60 is read as 59. The weekday
// need not fit the date: 1 January 1980 was a Tuesday. The Nul case gives its length, 30, so that
// the zero byte after the 29 characters counts as part of the text.
INSTANTIATE_TEST_SUITE_P(
    Forms, HttpDateTest,
    ::testing::Values(
        DateCase{"ImfFixdate", "Sun, 06 Nov 1994 08:49:37 GMT", kExample},
        DateCase{"Rfc850", "Sunday, 06-Nov-94 08:49:37 GMT", kExample},
        DateCase{"Asctime", "Sun Nov  6 08:49:37 1994", kExample},
        DateCase{"AsctimeTwoDigitDay", "Thu Nov 24 08:49:37 1994", utc(1994, 11, 24, 8, 49, 37)},
        DateCase{"S3LastModified", "Wed, 16 Dec 2026 23:59:59 GMT", utc(2026, 12, 16, 23, 59, 59)},
        DateCase{"BlanksAround", " \tSun, 06 Nov 1994 08:49:37 GMT\t ", kExample},
        DateCase{"LeapSecond", "Sat, 31 Dec 2016 23:59:60 GMT", utc(2016, 12, 31, 23, 59, 59)},
        DateCase{"Rfc850YearOfThisCentury", "Friday, 01-Jan-27 00:00:00 GMT", utc(2027, 1, 1, 0, 0, 0)},
        DateCase{"Rfc850YearMoreThanFiftyAhead", "Monday, 01-Jan-80 00:00:00 GMT", utc(1980, 1, 1, 0, 0, 0)},
        DateCase{"Rfc850YearFiftyAhead", "Monday, 01-Jan-76 00:00:00 GMT", utc(2076, 1, 1, 0, 0, 0)},
        DateCase{"OtherZone", "Sun, 06 Nov 1994 08:49:37 +0100", std::nullopt},
        DateCase{"NoZone", "Sun, 06 Nov 1994 08:49:37", std::nullopt},
        DateCase{"LowerCaseMonth", "Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        DateCase{"OneDigitDayInFixdate", "Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        DateCase{"NoSuchDay", "Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        DateCase{"Hour24", "Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        DateCase{"LongNameInFixdate", "Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        DateCase{"ShortNameInRfc850", "Sun, 06-Nov-94 08:49:37 GMT", std::nullopt},
        DateCase{"TextAfter", "Sun, 06 Nov 1994 08:49:37 GMTX", std::nullopt},
        DateCase{"Truncated", "Sun, 06 Nov 19", std::nullopt},
        DateCase{"Iso", "1994-11-06T08:49:37Z", std::nullopt}, DateCase{"Empty", "", std::nullopt},
        DateCase{"Nul", QByteArray("Sun, 06 Nov 1994 08:49:37 GMT\0", 30), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace httpDateTest
