#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// One longest (or, past the table's bound, one long) common subsequence of
// two lists of line ids, as the ids of the common lines in order.
class CommonLines
{
public:
    using Ids = std::vector<std::int32_t>;

    // The whole table when (m + 1) x (n + 1) <= maxCells; on a tie the walk
    // back steps back in the right list. Past the bound: the common prefix
    // and suffix, then lines found exactly once on each side as anchors
    // (their longest increasing run), each gap again the same way, and a gap
    // without anchors past the bound has no common lines.
    static Ids find(const Ids& left, const Ids& right, std::int64_t maxCells);

private:
    struct Range
    {
        std::size_t begin;
        std::size_t end;
        std::size_t size() const { return end - begin; }
    };

    static void byTable(const Ids& a, Range ra, const Ids& b, Range rb, Ids& out);
    // The positions (left, right) of the lines found exactly once in each
    // non-empty range, in left order.
    static std::vector<std::pair<std::size_t, std::size_t>> uniqueLines(const Ids& a, Range ra, const Ids& b,
                                                                        Range rb);
    static void byAnchors(const Ids& a, Range ra, const Ids& b, Range rb, std::int64_t maxCells, Ids& out);
};
