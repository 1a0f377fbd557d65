/*
 * Checks that naturalCompare orders text by the value of its numbers and without regard to case.
 * Each pair is compared in both directions, so an order that isn't symmetric fails too, and a
 * further test makes the call from a second thread.
 */
#include "TessalCore/core/NaturalCompare.h"

#include <QString>

#include <gtest/gtest.h>

#include <thread>

namespace {

struct OrderCase
{
    const char* first;
    const char* second;
    int sign;
};

void PrintTo(const OrderCase& pair, std::ostream* os)
{
    *os << pair.first << " vs " << pair.second;
}

class NaturalCompareTest : public ::testing::TestWithParam<OrderCase>
{
};

// Reduces a result to -1, 0 or 1, because only its sign matters: -7 gives 0 - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST_P(NaturalCompareTest, OrdersLikePeople)
{
    const QString first = QString::fromUtf8(GetParam().first);
    const QString second = QString::fromUtf8(GetParam().second);
    EXPECT_EQ(sign(naturalCompare(first, second)), GetParam().sign);
    EXPECT_EQ(sign(naturalCompare(second, first)), -GetParam().sign);
}

// The test main runs under LANG=C.UTF-8, where a plain collator would
// compare code points: these cases also cover that fallback.
INSTANTIATE_TEST_SUITE_P(Pairs, NaturalCompareTest,
                         ::testing::Values(OrderCase{"file2", "file10", -1}, OrderCase{"File2", "file10", -1},
                                           OrderCase{"9", "10", -1}, OrderCase{"apple", "Banana", -1},
                                           OrderCase{"Zebra", "ant", 1}, OrderCase{"README", "readme", 0},
                                           OrderCase{"résumé", "rope", -1}, OrderCase{"a", "a1", -1}));

TEST(NaturalCompareThreadTest, WorksOnAnyThread)
{
    int result = 0;
    std::thread worker([&] { result = naturalCompare(QStringLiteral("file2"), QStringLiteral("file10")); });
    // The join must come before result is read; it ends the worker's write and keeps the two
    // threads from racing.
    worker.join();
    EXPECT_LT(result, 0);
}

}  // namespace
