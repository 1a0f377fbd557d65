/*
 * Checks the figures and the text that OperationProgress derives from its completed and total byte
 * counts, and the mapping between operation types and their raw strings. The progress cases centre
 * on the edges: totals that can't be divided by, more done than planned, and a percentage too
 * large for an int.
 */
#include "TessalCore/core/OperationProgress.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct ProgressCase
{
    const char* label;
    qint64 completed;
    qint64 total;
    double fraction;
    int percent;
    QString formatted;
};

class OperationProgressTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(OperationProgressTest, DerivesFractionPercentAndText)
{
    const OperationProgress progress{GetParam().completed,
                                     GetParam().total,
                                     0,
                                     1,
                                     QStringLiteral("a.txt"),
                                     OperationProgress::OperationType::copy};
    EXPECT_DOUBLE_EQ(progress.fractionCompleted(), GetParam().fraction);
    EXPECT_EQ(progress.percentComplete(), GetParam().percent);
    EXPECT_EQ(progress.formattedProgress(), GetParam().formatted);
}

// A total of 0 or -1 gives fraction 0 instead of a division. The percentage is cut, not rounded:
// 999 of 1000 is 99.9 and shows as 99. It may pass 100, as 2000 of 1000 gives 200, but stops at
// the largest int, which the last case reaches.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperationProgressTest,
    ::testing::Values(
        ProgressCase{"NothingToDo", 0, 0, 0, 0, QStringLiteral("0 bytes / 0 bytes (0%)")},
        ProgressCase{"UnknownTotal", 500, -1, 0, 0, QStringLiteral("500 bytes / -1 byte (0%)")},
        ProgressCase{"TruncatedNotRounded", 999, 1000, 0.999, 99, QStringLiteral("999 bytes / 1 KB (99%)")},
        ProgressCase{"Half", 1500000, 3000000, 0.5, 50, QStringLiteral("1.5 MB / 3 MB (50%)")},
        ProgressCase{"NotClamped", 2000, 1000, 2, 200, QStringLiteral("2 KB / 1 KB (200%)")},
        ProgressCase{"PercentBeyondAnInt", std::numeric_limits<qint64>::max(), 1, 9223372036854775807.0,
                     std::numeric_limits<int>::max(),
                     QStringLiteral("9.22 EB / 1 byte (%1%)").arg(std::numeric_limits<int>::max())}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(OperationTypeTest, RawValuesRoundTripExactly)
{
    using Type = OperationProgress::OperationType;
    const std::pair<Type, const char*> cases[] = {
        {Type::copy, "copy"},     {Type::move, "move"},         {Type::delete_, "delete"},
        {Type::upload, "upload"}, {Type::download, "download"},
    };
    for (const auto& [type, raw] : cases) {
        EXPECT_EQ(OperationProgress::toRaw(type), QLatin1String(raw));
        EXPECT_EQ(OperationProgress::operationTypeFromRaw(QLatin1String(raw)), type);
    }
    // The lookup is case-sensitive and knows the raw text, not the enumerator: delete_ has its
    // underscore because delete is a C++ keyword, while its raw string is "delete".
    EXPECT_EQ(OperationProgress::operationTypeFromRaw(QStringLiteral("Copy")), std::nullopt);
    EXPECT_EQ(OperationProgress::operationTypeFromRaw(QStringLiteral("delete_")), std::nullopt);
}

}  // namespace
