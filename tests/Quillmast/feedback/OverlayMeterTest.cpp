/*
 * Checks the transfer rate, frame rate and memory figures of a meter. Times and counters are
 * passed in as plain numbers, so no test sleeps or reads a real system file. The I/O rate and
 * frame tests take one meter through a sequence in which later results depend on the state left by
 * earlier calls.
 */
#include "Quillmast/model/feedback/OverlayMeter.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct RateCase
{
    double bytesPerSecond;
    const char* text;
};

class OverlayRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(OverlayRateTest, formatsInPowersOf1024)
{
    EXPECT_EQ(OverlayMeter::formatRate(GetParam().bytesPerSecond), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Rates, OverlayRateTest,
                         ::testing::Values(RateCase{512, "512 B"}, RateCase{1536, "1.5 KB"},
                                           RateCase{3 * 1048576.0, "3.0 MB"},
                                           RateCase{1073741824.0, "1.0 GB"}));

TEST(OverlayMeterTest, theIoRateNeedsABaselineAndKeepsItsRateOverAnEmptyInterval)
{
    OverlayMeter meter;
    EXPECT_EQ(meter.ioRate(1000, 10.0), 0);
    EXPECT_EQ(meter.ioRate(3000, 12.0), 1000);
    EXPECT_EQ(meter.ioRate(9000, 12.0), 1000);
    // Neither the call at an unchanged time nor the missing count moves the baseline, which is
    // still 3000 bytes at 12.0. The next call therefore gives (4000 - 3000) / (13.0 - 12.0) =
    // 1000.
    EXPECT_EQ(meter.ioRate(std::nullopt, 13.0), 0);
    EXPECT_EQ(meter.ioRate(4000, 13.0), 1000);
}

TEST(OverlayMeterTest, framesAreCountedOverWholeSeconds)
{
    OverlayMeter meter;
    meter.startFrames(100.0);
    for (int i = 1; i < 60; ++i)
        meter.frameTick(100.0 + i / 60.0);
    EXPECT_EQ(meter.measuredFps(), 0);
    // The 60th tick completes the first whole second, 60 frames / 1.0 s; until then the figure
    // stays 0.
    meter.frameTick(101.0);
    EXPECT_DOUBLE_EQ(meter.measuredFps(), 60.0);
    EXPECT_TRUE(meter.text(42, 1536).startsWith("FPS  60.0   MEM  42.0 MB   IO 1.5 KB/s\nLIST "));
    meter.startFrames(200.0);
    EXPECT_TRUE(meter.text(0, 0).startsWith(QStringLiteral("FPS   \u2014     MEM   0.0 MB   IO \u2014\n")));
}

TEST(OverlayMeterTest, readsTheProcFiles)
{
    // The second field counts resident pages: 256 * 4096 bytes = 1 MB.
    EXPECT_DOUBLE_EQ(OverlayMeter::residentMB("5000 256 100 1 0 300 0\n", 4096), 1.0);
    EXPECT_EQ(OverlayMeter::residentMB("", 4096), 0);
    EXPECT_EQ(
        OverlayMeter::ioBytes("rchar: 9\nread_bytes: 4096\nwrite_bytes: 1024\ncancelled_write_bytes: 0\n"),
        5120u);
    EXPECT_EQ(OverlayMeter::ioBytes("rchar: 9\n"), std::nullopt);
}

}  // namespace
