#pragma once

#include <QString>

#include <optional>

// The latest timing of each measured pane step, for the debug overlay. Each
// record replaces the previous one; nothing accumulates. GUI thread only.
class PerfStats
{
public:
    struct Listing
    {
        double ms = 0;
        qint64 items = 0;
    };
    struct Sort
    {
        double ms = 0;
        qint64 items = 0;
        bool background = false;
    };

    PerfStats() = delete;

    // Monotonic time in seconds.
    static double now();
    static double elapsedMs(double since);

    static void recordListing(double ms, qint64 items);
    static void recordSort(double ms, qint64 items, bool background);
    static void recordFilter(double ms);
    static void recordReload(double ms);
    static void recordRowRefresh(double ms);

    static std::optional<Listing> listing();
    static std::optional<Sort> sort();
    static std::optional<double> filterMs();
    static std::optional<double> reloadMs();
    static std::optional<double> rowRefreshMs();

    // Two lines, "LIST 12.0/300  SORT 3.2/1200 bg  FILTER —" and
    // "REDRAW —  ROWS —   (ms/items)"; a missing value reads "—".
    static QString summary();
};
