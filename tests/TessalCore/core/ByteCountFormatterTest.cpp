/*
 * Checks the two size formatters against tables of byte counts and expected texts. The file style
 * counts in steps of 1000 and the memory style in steps of 1024, and both tables include negative
 * sizes.
 */
#include "TessalCore/core/ByteCountFormatter.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace {

struct SizeCase
{
    qint64 bytes;
    const char* text;
};

// GoogleTest picks this overload up by its name and argument type, so a failing case shows its
// byte count.
void PrintTo(const SizeCase& size, std::ostream* os)
{
    *os << size.bytes;
}

class ByteCountFormatterTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ByteCountFormatterTest, FormatsInFileStyle)
{
    EXPECT_EQ(formatByteCount(GetParam().bytes), QLatin1String(GetParam().text));
}

// Decimals grow with the unit: none for KB, up to one for MB, up to two from GB on. So 999960000
// would round to 1000.0 MB and moves up to 1 GB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ByteCountFormatterTest,
    ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1, "1 byte"}, SizeCase{2, "2 bytes"},
                      SizeCase{999, "999 bytes"}, SizeCase{1000, "1 KB"}, SizeCase{1499, "1 KB"},
                      SizeCase{1500, "2 KB"}, SizeCase{999499, "999 KB"},
                      // Would round to "1000 KB": the next unit reads better.
                      SizeCase{999500, "1 MB"}, SizeCase{1234567, "1.2 MB"}, SizeCase{10000000, "10 MB"},
                      SizeCase{999960000, "1 GB"}, SizeCase{1234567890, "1.23 GB"},
                      SizeCase{1500000000, "1.5 GB"}, SizeCase{2000000000000, "2 TB"},
                      SizeCase{3456000000000000, "3.46 PB"},
                      SizeCase{std::numeric_limits<qint64>::max(), "9.22 EB"}, SizeCase{-1, "-1 byte"},
                      SizeCase{-1500, "-2 KB"}, SizeCase{std::numeric_limits<qint64>::min(), "-9.22 EB"}));

TEST(ByteCountFormatter, FormatsMemoryInBinaryUnits)
{
    // The cast on 9 matters: 9 << 30 does not fit a 32-bit int.
    const QList<QPair<qint64, QString>> cases{{0, "0 bytes"},         {1023, "1023 bytes"},
                                              {1024, "1 KB"},          {1536 * 1024, "1.5 MB"},
                                              {qint64(9) << 30, "9 GB"}, {-2048, "-2 KB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatMemoryByteCount(bytes), text) << bytes;
}

}  // namespace
