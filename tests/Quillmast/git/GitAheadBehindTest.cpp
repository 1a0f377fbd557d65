/*
 * Checks how a line of two tab-separated counts is read into a GitAheadBehind, and which malformed
 * lines give nullopt.
 */
#include "Quillmast/model/git/GitAheadBehind.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

struct CountCase
{
    const char* line;
    std::optional<GitAheadBehind> expected;
};

class LeftRightCount : public ::testing::TestWithParam<CountCase>
{
};

// The left count lands in the second field: "3\t1" must give {1, 3}.
TEST_P(LeftRightCount, ReadsBehindThenAheadAndNothingElse)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(GitAheadBehind::fromLeftRightCount(QString::fromUtf8(c.line)), c.expected) << c.line;
}

// 9223372036854775807 is the largest signed 64-bit value and still reads; one more must give
// nullopt, not wrap. A sign, a space, a third field or a non-ASCII character also refuses the
// whole line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LeftRightCount,
    ::testing::Values(CountCase{"0\t0", GitAheadBehind{0, 0}}, CountCase{"3\t1", GitAheadBehind{1, 3}},
                      CountCase{"0\t12", GitAheadBehind{12, 0}},
                      CountCase{"9223372036854775807\t0", GitAheadBehind{0, 9223372036854775807}},
                      CountCase{"9223372036854775808\t0", std::nullopt}, CountCase{"-1\t2", std::nullopt},
                      CountCase{"+1\t2", std::nullopt}, CountCase{"1 \t2", std::nullopt},
                      CountCase{"1\t2\t3", std::nullopt}, CountCase{"12", std::nullopt},
                      CountCase{"", std::nullopt}, CountCase{"a\tb", std::nullopt},
                      CountCase{"1\t\xd9\xa3", std::nullopt}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

}  // namespace
