/*
 * Checks how the transfer progress adapters turn one kind of progress call into another: plain
 * fractions, halves of a longer job, byte counts, and shares of a batch. The table-driven tests
 * wrap a recording function in an adapter, call the adapter once and compare what arrived with the
 * expected row. Two plain tests cover the rounding of partly copied files and the rule that an
 * empty progress function gives an empty adapter.
 */
#include "Quillmast/model/transfer/TransferProgressAdapters.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Adapters = TransferProgressAdapters;

// The fields start at -1, a value no row expects, so an adapter that never calls back fails the
// test instead of passing as a reported 0.
struct Report
{
    double fraction = -1;
    int files = -1;
};

// The returned function keeps a reference, so the report must outlive every adapter built from it.
// A later call overwrites the earlier one.
TransferProgressFunction recordInto(Report& report)
{
    return [&report](double fraction, int files) { report = {fraction, files}; };
}

OperationProgress bytes(qint64 completed, qint64 total, int files = 0)
{
    OperationProgress progress;
    progress.bytesCompleted = completed;
    progress.bytesTotal = total;
    progress.filesCompleted = files;
    return progress;
}

struct FractionCase
{
    const char* name;
    // Holds the factory and not a finished adapter, because the test has to build the adapter
    // around its own local report.
    std::function<Adapters::FractionCallback(const TransferProgressFunction&)> make;
    double given;
    double expected;
};

class FractionAdapterTest : public ::testing::TestWithParam<FractionCase>
{
};

TEST_P(FractionAdapterTest, MapsTheFraction)
{
    Report report;
    GetParam().make(recordInto(report))(GetParam().given);
    EXPECT_DOUBLE_EQ(report.fraction, GetParam().expected);
    // A fraction alone carries no file count, so these adapters must pass 0, which differs from
    // the untouched -1.
    EXPECT_EQ(report.files, 0);
}

// The halves limit the input to 0..1 and then squeeze it: 1.5 becomes 1.0 and gives 0.5 in the
// first half, while 0.5 gives 0.5 + 0.25 = 0.75 in the second.
INSTANTIATE_TEST_SUITE_P(
    Adapters, FractionAdapterTest,
    ::testing::Values(FractionCase{"PlainQuarter", Adapters::fractionReporter, 0.25, 0.25},
                      FractionCase{"FirstHalfBelowZero", Adapters::firstHalfReporter, -0.5, 0.0},
                      FractionCase{"FirstHalfMiddle", Adapters::firstHalfReporter, 0.5, 0.25},
                      FractionCase{"FirstHalfOverOne", Adapters::firstHalfReporter, 1.5, 0.5},
                      FractionCase{"SecondHalfAtZero", Adapters::secondHalfReporter, 0.0, 0.5},
                      FractionCase{"SecondHalfMiddle", Adapters::secondHalfReporter, 0.5, 0.75},
                      FractionCase{"SecondHalfOverOne", Adapters::secondHalfReporter, 3.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ByteCase
{
    const char* name;
    qint64 completed;
    qint64 total;
    double operation;
    double secondHalf;
};

class ByteAdapterTest : public ::testing::TestWithParam<ByteCase>
{
};

// The same byte counts go through both adapters. The operation adapter forwards the 7 files, while
// the second-half adapter drops them and reports 0.
TEST_P(ByteAdapterTest, MapsTheBytes)
{
    Report operation;
    Adapters::operationReporter(recordInto(operation))(bytes(GetParam().completed, GetParam().total, 7));
    EXPECT_DOUBLE_EQ(operation.fraction, GetParam().operation);
    EXPECT_EQ(operation.files, 7);
    Report second;
    Adapters::secondHalfOperationReporter(recordInto(second))(
        bytes(GetParam().completed, GetParam().total, 7));
    EXPECT_DOUBLE_EQ(second.fraction, GetParam().secondHalf);
    EXPECT_EQ(second.files, 0);
}

// The move's adapter is not clamped; the second half is.
INSTANTIATE_TEST_SUITE_P(Adapters, ByteAdapterTest,
                         ::testing::Values(ByteCase{"Half", 50, 100, 0.5, 0.75},
                                           ByteCase{"ZeroTotal", 50, 0, 0.0, 0.5},
                                           ByteCase{"NegativeTotal", 50, -1, 0.0, 0.5},
                                           ByteCase{"MoreThanTotal", 300, 100, 3.0, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BatchCase
{
    const char* name;
    qint64 total;
    qint64 done;
    double expected;
};

class BatchAdapterTest : public ::testing::TestWithParam<BatchCase>
{
};

// The total is fixed when the adapter is built, and each call brings the bytes done and the file
// count. 5000 of 1000 stops at 1.0, and a total of 0 gives 0.0 instead of a division by zero.
TEST_P(BatchAdapterTest, ReportsTheShareOfTheBatch)
{
    Report report;
    Adapters::batchReporter(recordInto(report), GetParam().total)(GetParam().done, 4);
    EXPECT_DOUBLE_EQ(report.fraction, GetParam().expected);
    EXPECT_EQ(report.files, 4);
}

INSTANTIATE_TEST_SUITE_P(Adapters, BatchAdapterTest,
                         ::testing::Values(BatchCase{"Quarter", 4000, 1000, 0.25},
                                           BatchCase{"ZeroTotal", 0, 1000, 0.0},
                                           BatchCase{"NeverAboveOne", 1000, 5000, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TransferProgressAdaptersTest, PerFileAdapterAddsTheWholeBytesOfTheFileToTheBase)
{
    qint64 seen = -1;
    int files = -1;
    const auto batch = [&](qint64 done, int filesDone) {
        seen = done;
        files = filesDone;
    };
    // Base 3000 plus half of a 1000-byte file makes 3500; the count of 2 files passes through
    // unchanged.
    Adapters::perFileReporter(batch, 3000, 1000, 2)(0.5);
    EXPECT_EQ(seen, 3500);
    EXPECT_EQ(files, 2);
    // Half of 3 bytes is 1.5, which is cut down to 1 whole byte.
    Adapters::perFileReporter(batch, 0, 3, 0)(0.5);
    EXPECT_EQ(seen, 1);
    // Converting NaN to an integer is undefined in C++, so a NaN fraction has to count as no
    // progress and leave the base of 10.
    Adapters::perFileReporter(batch, 10, 100, 0)(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(seen, 10);
}

// An empty result lets a caller see that nobody is listening by testing the adapter itself.
TEST(TransferProgressAdaptersTest, NoProgressBuildsNoAdapter)
{
    EXPECT_FALSE(Adapters::fractionReporter({}));
    EXPECT_FALSE(Adapters::operationReporter({}));
    EXPECT_FALSE(Adapters::firstHalfReporter({}));
    EXPECT_FALSE(Adapters::secondHalfReporter({}));
    EXPECT_FALSE(Adapters::secondHalfOperationReporter({}));
    EXPECT_FALSE(Adapters::batchReporter({}, 100));
    EXPECT_FALSE(Adapters::perFileReporter({}, 0, 100, 0));
}

}  // namespace
