/*
 * Feeds chunks of curl's progress bar text to CurlProgress::fractions() and compares the fractions
 * it finds, in order.
 */
#include "TessalCore/ftp/CurlProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace curlProgressTest {

namespace {

struct ProgressCase
{
    const char* label;
    QByteArray chunk;
    QList<double> fractions;
};

class CurlProgressText : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(CurlProgressText, OneFractionPerPieceWithAPercentage)
{
    // Pointwise also fails on a differing number of elements, so an empty list means that nothing
    // may be reported. The tolerance absorbs rounding in divisions such as 45.3 / 100.
    EXPECT_THAT(CurlProgress::fractions(GetParam().chunk),
                ::testing::Pointwise(::testing::DoubleNear(1e-9), GetParam().fractions));
}

// Both "\r" and "\n" separate pieces, and 150% is cut to 1.0. A chunk that is not valid UTF-8
// yields nothing, even with "50%" in it.
INSTANTIATE_TEST_SUITE_P(
    Bars, CurlProgressText,
    ::testing::Values(ProgressCase{"decimal", "###  45.3%", {0.453}},
                      ProgressCase{"several", "\r# 1.0%\r## 2.5%\n### 100.0%", {0.01, 0.025, 1.0}},
                      ProgressCase{"capped", "150%", {1.0}}, ProgressCase{"whole", " 7%", {0.07}},
                      ProgressCase{"noPercent", "-=O=-   #", {}}, ProgressCase{"notUtf8", "\xFF 50%", {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

}  // namespace curlProgressTest
