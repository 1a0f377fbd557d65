/*
 * Checks how the progress of a file operation becomes a title, a status line, a bar position and a
 * smoothed speed. The first half tests stateless text and lookup functions with tables of cases.
 * The second half drives one meter with byte and file reports under a manual clock, so speed,
 * stalls and pauses follow exact times without waiting. Reports move the bar and the speed, while
 * tick() notices that time has passed without any report.
 */
#include "Quillmast/model/feedback/ProgressMeter.h"

#include "TessalCore/runtime/Clock.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

struct TitleCase
{
    FileOperationType operation;
    int count;
    std::optional<int> fileCount;
    const char* title;
};

class ProgressTitleTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(ProgressTitleTest, namesItemsAndFilesThatDiffer)
{
    const TitleCase& c = GetParam();
    EXPECT_EQ(ProgressMeter::countedTitle(c.operation, c.count, c.fileCount), QString::fromUtf8(c.title));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ProgressTitleTest,
    ::testing::Values(TitleCase{FileOperationType::copy, 2, 57, "Copying 2 items (57 files)\u2026"},
                      TitleCase{FileOperationType::move, 1, 1, "Moving 1 item\u2026"},
                      TitleCase{FileOperationType::delete_, 3, 1, "Deleting 3 items (1 file)\u2026"},
                      TitleCase{FileOperationType::rename, 4, std::nullopt, "Renaming 4 items\u2026"}));

TEST(ProgressMeterTest, beforeTheCountTheTitleEndsInThreeDots)
{
    EXPECT_EQ(ProgressMeter::initialTitle(FileOperationType::copy, 1), QStringLiteral("Copying 1 item..."));
    EXPECT_EQ(ProgressMeter::initialTitle(FileOperationType::mkdir, 3), QStringLiteral("Creating 3 items..."));
    EXPECT_EQ(ProgressMeter::windowTitle(FileOperationType::move), QStringLiteral("Moving Files"));
}

struct ElapsedCase
{
    double seconds;
    const char* text;
};

class ElapsedTest : public ::testing::TestWithParam<ElapsedCase>
{
};

TEST_P(ElapsedTest, showsHoursOnlyFromAnHourOn)
{
    EXPECT_EQ(ProgressMeter::formatElapsed(GetParam().seconds), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Times, ElapsedTest,
                         ::testing::Values(ElapsedCase{0, "0:00"}, ElapsedCase{59.9, "0:59"},
                                           ElapsedCase{245, "4:05"}, ElapsedCase{3599, "59:59"},
                                           ElapsedCase{3600, "1:00:00"}, ElapsedCase{3729, "1:02:09"}));

TEST(ProgressMeterTest, aCapMatchingNoOptionHasNoIndex)
{
    EXPECT_EQ(ProgressMeter::throttleOptions().size(), 7);
    EXPECT_EQ(ProgressMeter::throttleIndex(0), 0);
    EXPECT_EQ(ProgressMeter::throttleIndex(10485760), 3);
    // A cap between the options is not rounded to the nearest one, so a caller must handle the
    // empty result.
    EXPECT_EQ(ProgressMeter::throttleIndex(3 * 1048576), std::nullopt);
}

class ProgressMeterClockTest : public ::testing::Test
{
protected:
    // The total is fixed at 10,000,000 bytes and 3 files, so each million bytes is worth 10
    // percent of the bar.
    void report(qint64 bytes, int files = 0)
    {
        m_meter.updateProgress(QStringLiteral("big.iso"), bytes, 10'000'000, files, 3);
    }

    // The meter is constructed from the clock, so the clock has to be declared first.
    ManualClock m_clock;
    ProgressMeter m_meter{FileOperationType::copy, 3, m_clock};
};

TEST_F(ProgressMeterClockTest, theFirstByteChangeIsOnlyTheBaselineThenTheSpeedIsSmoothed)
{
    m_clock.advance(1s);
    report(1'000'000);
    // One byte count gives no interval to measure over, so there is no speed yet and the status
    // line leaves it out.
    EXPECT_EQ(m_meter.speedBytesPerSecond(), 0);
    EXPECT_EQ(m_meter.statusText(), QStringLiteral("0/3 files | 1 MB / 10 MB | elapsed 0:01"));
    m_clock.advance(1s);
    report(3'000'000);
    EXPECT_DOUBLE_EQ(m_meter.speedBytesPerSecond(), 2'000'000);
    m_clock.advance(1s);
    report(4'000'000, 1);
    // 0.4 of the newest sample, 0.6 of the speed before.
    EXPECT_DOUBLE_EQ(m_meter.speedBytesPerSecond(), 1'600'000);
    EXPECT_EQ(m_meter.statusText(), QStringLiteral("1/3 files | 4 MB / 10 MB | elapsed 0:03 | 1.6 MB/s"));
    EXPECT_EQ(m_meter.currentFile(), QStringLiteral("big.iso"));
    EXPECT_DOUBLE_EQ(m_meter.barPercent(), 40);
}

TEST_F(ProgressMeterClockTest, twoSecondsWithoutProgressAreAStallThatDropsTheSpeed)
{
    report(1'000'000);
    m_clock.advance(1s);
    report(2'000'000);
    // The limit is inclusive: 1999 ms after the last progress the speed still stands, and one more
    // millisecond makes it a stall.
    m_clock.advance(1999ms);
    m_meter.tick();
    EXPECT_GT(m_meter.speedBytesPerSecond(), 0);
    m_clock.advance(1ms);
    m_meter.tick();
    EXPECT_EQ(m_meter.speedBytesPerSecond(), 0);
    EXPECT_FALSE(m_meter.statusText().endsWith(QStringLiteral("/s")));
    // The bar had moved, so it stays.
    EXPECT_FALSE(m_meter.isBusy());
}

TEST_F(ProgressMeterClockTest, aFinishedFileResetsTheStallClockWithoutTouchingTheSpeed)
{
    report(1'000'000);
    m_clock.advance(1s);
    report(2'000'000, 0);
    const double speed = m_meter.speedBytesPerSecond();
    m_clock.advance(1500ms);
    report(2'000'000, 1);
    EXPECT_EQ(m_meter.speedBytesPerSecond(), speed);
    // By this tick 3 s have passed since the last byte change but only 1.5 s since the file was
    // finished. Without the reset by the finished file this would be a stall and the speed would
    // drop to 0.
    m_clock.advance(1500ms);
    m_meter.tick();
    EXPECT_EQ(m_meter.speedBytesPerSecond(), speed);
}

TEST_F(ProgressMeterClockTest, aStallBeforeAnyReportMovedTheBarBringsTheBusyBarBack)
{
    // A preflight fraction fills the bar but does not count as a report. That is why the stall
    // below returns the bar to busy, whereas a bar moved by report() stays where it is.
    m_meter.setPreflightStatus(QStringLiteral("Downloading from the cloud"), 0.5);
    EXPECT_FALSE(m_meter.isBusy());
    EXPECT_DOUBLE_EQ(m_meter.barPercent(), 50);
    EXPECT_EQ(m_meter.statusText(), QStringLiteral("elapsed 0:00"));
    m_clock.advance(2s);
    m_meter.tick();
    EXPECT_TRUE(m_meter.isBusy());
}

TEST_F(ProgressMeterClockTest, theBarNeverMovesBackUntilTheCountIsSetAgain)
{
    report(6'000'000);
    // A lower byte count would put the bar at 50 percent, but it holds the highest value reached.
    // Setting the item count starts a new scale, and from there 1,000,000 bytes may show as 10
    // percent.
    report(5'000'000);
    EXPECT_DOUBLE_EQ(m_meter.barPercent(), 60);
    m_meter.setItemCount(2, 57, FileOperationType::copy);
    EXPECT_DOUBLE_EQ(m_meter.barPercent(), 0);
    report(1'000'000);
    EXPECT_DOUBLE_EQ(m_meter.barPercent(), 10);
}

TEST_F(ProgressMeterClockTest, pausedTimeCountsNeitherAsElapsedNorAsAStall)
{
    m_meter.setItemCount(3, 3, FileOperationType::copy);
    m_clock.advance(10s);
    m_meter.setPaused(true);
    // Repeating the same state must change nothing: a second pause may not add another "Paused"
    // prefix, and a second resume may not shift the elapsed time.
    m_meter.setPaused(true);
    EXPECT_EQ(m_meter.title(), QStringLiteral("Paused \u2014 Copying 3 items\u2026"));
    EXPECT_TRUE(m_meter.statusText().endsWith(QStringLiteral(" | Paused")));
    m_clock.advance(1h);
    m_meter.tick();
    EXPECT_EQ(m_meter.statusText(), QStringLiteral("0/0 files | 0 bytes / 0 bytes | elapsed 0:10 | Paused"));
    m_meter.setPaused(false);
    m_meter.setPaused(false);
    EXPECT_EQ(m_meter.title(), QStringLiteral("Copying 3 items\u2026"));
    m_clock.advance(5s);
    // 10 s before the pause plus 5 s after it; the hour between is left out.
    EXPECT_DOUBLE_EQ(m_meter.activeElapsed(), 15);
}

TEST_F(ProgressMeterClockTest, resumingKeepsATitleTheOwnerSetWhilePaused)
{
    m_meter.setPaused(true);
    // The title changes during the pause, so resuming must not bring back the one that was current
    // when the pause began.
    m_meter.setItemCount(1, 40, FileOperationType::copy);
    m_meter.setPaused(false);
    EXPECT_EQ(m_meter.title(), QStringLiteral("Copying 1 item (40 files)\u2026"));
}

TEST_F(ProgressMeterClockTest, afterAResumeTheFirstByteChangeIsABaselineAgain)
{
    report(1'000'000);
    m_clock.advance(1s);
    report(2'000'000);
    m_meter.setPaused(true);
    EXPECT_EQ(m_meter.speedBytesPerSecond(), 0);
    m_clock.advance(60s);
    m_meter.setPaused(false);
    m_clock.advance(1s);
    // Measured against the last report before the pause, these 500,000 bytes would give a false
    // speed. They set a new baseline instead, and the next million bytes in 1 s gives 1,000,000
    // with nothing older smoothed in.
    report(2'500'000);
    EXPECT_EQ(m_meter.speedBytesPerSecond(), 0);
    m_clock.advance(1s);
    report(3'500'000);
    EXPECT_DOUBLE_EQ(m_meter.speedBytesPerSecond(), 1'000'000);
}

}  // namespace
