/*
 * Checks that a hand-driven clock stands still between reads, and that one advance of 1500 ms
 * shifts its time point and its wall time alike.
 */
#include "TessalCore/runtime/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualClock, MovesOnlyWhenAdvancedAndMovesBothTimes)
{
    const QDateTime start(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
    ManualClock clock(start);
    const Clock::TimePoint before = clock.now();
    EXPECT_EQ(clock.now(), before);
    EXPECT_EQ(clock.wallNow(), start);

    clock.advance(1500ms);
    EXPECT_EQ(clock.now() - before, 1500ms);
    EXPECT_EQ(clock.wallNow(), start.addMSecs(1500));
}
