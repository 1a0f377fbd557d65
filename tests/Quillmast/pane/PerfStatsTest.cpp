/*
 * Feeds timings of each kind to the process-wide record and checks the rounded summary text.
 */
#include "Quillmast/model/feedback/PerfStats.h"

#include <gtest/gtest.h>

namespace {

// One test: the records are process-wide and other tests fill them too.
TEST(PerfStatsTest, TheSummaryShowsTheLatestTimings)
{
    PerfStats::recordListing(12.04, 300);
    PerfStats::recordSort(3.24, 1200, true);
    PerfStats::recordFilter(0.21);
    PerfStats::recordReload(7);
    PerfStats::recordRowRefresh(1.96);
    EXPECT_EQ(
        PerfStats::summary(),
        QStringLiteral("LIST 12.0/300  SORT 3.2/1200 bg  FILTER 0.2\nREDRAW 7.0  ROWS 2.0   (ms/items)"));
    // The newer sort replaces the earlier one, and with false as its last argument the "bg" mark
    // goes too.
    PerfStats::recordSort(1, 5, false);
    EXPECT_TRUE(PerfStats::summary().contains(QStringLiteral("SORT 1.0/5  FILTER")));
    EXPECT_GE(PerfStats::elapsedMs(PerfStats::now()), 0);
}

}  // namespace
