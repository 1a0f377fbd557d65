/*
 * Finds a common subsequence of two id lists, either exactly with a table or, when that would be
 * too big, by splitting the lists at lines found once on each side and solving the gaps. The split
 * recurses and hands a gap to the table as soon as it fits. Both ways append to the same output
 * list, so ranges have to be worked through from left to right.
 */
#include "Quillmast/model/diff/CommonLines.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The tally of one id. The positions are those of the last sighting, so they identify the line
// just when its count is 1.
struct Counts
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::size_t leftAt = 0;
    std::size_t rightAt = 0;
};

// Indexes (into pairs) of the longest run of pairs whose right positions
// increase; pairs come in left order.
std::vector<std::size_t> longestIncreasing(const std::vector<std::pair<std::size_t, std::size_t>>& pairs)
{
    // tails[k] is the pair that ends a run of k + 1 pairs at the smallest right position so far.
    // For right positions 3, 1, 2 it goes from [0] to [1] to [1, 2], and the run is pairs 1 and 2.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> previous(pairs.size(), SIZE_MAX);
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        const auto slot = std::lower_bound(
            tails.begin(), tails.end(), pairs[p].second,
            [&pairs](std::size_t t, std::size_t value) { return pairs[t].second < value; });
        if (slot != tails.begin())
            previous[p] = *(slot - 1);
        if (slot == tails.end())
            tails.push_back(p);
        else
            *slot = p;
    }
    std::vector<std::size_t> run;
    // tails can mix pairs of different runs, so the run is read back through previous, where
    // SIZE_MAX marks its first pair.
    for (std::size_t p = tails.empty() ? SIZE_MAX : tails.back(); p != SIZE_MAX; p = previous[p])
        run.push_back(p);
    std::reverse(run.begin(), run.end());
    return run;
}

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The positions (left, right) of the ids found exactly once in each range,
// in left order; counts(id) gives the id's zeroed tally.
template <typename Tally>
Pairs foundOnceOnEachSide(const CommonLines::Ids& a, std::size_t aBegin, std::size_t aEnd,
                          const CommonLines::Ids& b, std::size_t bBegin, std::size_t bEnd, Tally&& counts)
{
    for (std::size_t i = aBegin; i < aEnd; ++i) {
        Counts& c = counts(a[i]);
        ++c.left;
        c.leftAt = i;
    }
    for (std::size_t j = bBegin; j < bEnd; ++j) {
        Counts& c = counts(b[j]);
        ++c.right;
        c.rightAt = j;
    }
    Pairs unique;
    // Going over the left range again gives left order, and an id counted once is met once here,
    // so no pair repeats.
    for (std::size_t i = aBegin; i < aEnd; ++i) {
        const Counts& c = counts(a[i]);
        if (c.left == 1 && c.right == 1)
            unique.emplace_back(c.leftAt, c.rightAt);
    }
    return unique;
}

}  // namespace

CommonLines::Ids CommonLines::find(const Ids& left, const Ids& right, std::int64_t maxCells)
{
    Ids out;
    const Range ra{0, left.size()};
    const Range rb{0, right.size()};
    if (std::int64_t(left.size() + 1) * std::int64_t(right.size() + 1) <= maxCells)
        byTable(left, ra, right, rb, out);
    else
        byAnchors(left, ra, right, rb, maxCells, out);
    return out;
}

void CommonLines::byTable(const Ids& a, Range ra, const Ids& b, Range rb, Ids& out)
{
    const std::size_t m = ra.size();
    const std::size_t n = rb.size();
    if (m == 0 || n == 0)
        return;
    const std::size_t width = n + 1;
    std::vector<std::int32_t> table((m + 1) * width, 0);
    // at(i, j) is the longest common length of the first i lines of a's range and the first j of
    // b's; row 0 and column 0 stay 0.
    const auto at
        = [&table, width](std::size_t i, std::size_t j) -> std::int32_t& { return table[i * width + j]; };
    for (std::size_t i = 1; i <= m; ++i) {
        const std::int32_t line = a[ra.begin + i - 1];
        for (std::size_t j = 1; j <= n; ++j)
            at(i, j)
                = line == b[rb.begin + j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    }
    Ids collected;
    std::size_t i = m;
    std::size_t j = n;
    // For 1 2 against 2 1 both neighbours of the corner hold 1, so the walk steps back in b and
    // collects 2. Lines are collected last first.
    while (i > 0 && j > 0) {
        if (a[ra.begin + i - 1] == b[rb.begin + j - 1]) {
            collected.push_back(a[ra.begin + i - 1]);
            --i;
            --j;
        } else if (at(i, j - 1) >= at(i - 1, j)) {
            --j;
        } else {
            --i;
        }
    }
    out.insert(out.end(), collected.rbegin(), collected.rend());
}

std::vector<std::pair<std::size_t, std::size_t>> CommonLines::uniqueLines(const Ids& a, Range ra,
                                                                          const Ids& b, Range rb)
{
    // The iterators are dereferenced below, so neither range may be empty.
    const auto [aLow, aHigh]
        = std::minmax_element(a.begin() + std::ptrdiff_t(ra.begin), a.begin() + std::ptrdiff_t(ra.end));
    const auto [bLow, bHigh]
        = std::minmax_element(b.begin() + std::ptrdiff_t(rb.begin), b.begin() + std::ptrdiff_t(rb.end));
    const std::int64_t low = std::min(*aLow, *bLow);
    const std::int64_t span = std::int64_t(std::max(*aHigh, *bHigh)) - low + 1;
    // Ids are mostly one per distinct line, so a table indexed by id, far
    // quicker than a hash map, stays within a few times the ranges' size.
    if (span <= 4 * std::int64_t(ra.size() + rb.size())) {
        std::vector<Counts> table(std::size_t(span), Counts{});
        return foundOnceOnEachSide(
            a, ra.begin, ra.end, b, rb.begin, rb.end,
            [&table, low](std::int32_t id) -> Counts& { return table[std::size_t(id - low)]; });
    }
    // operator[] makes a missing entry with zero counts, which is the zeroed tally the template
    // expects.
    std::unordered_map<std::int32_t, Counts> counts;
    counts.reserve(ra.size() + rb.size());
    return foundOnceOnEachSide(a, ra.begin, ra.end, b, rb.begin, rb.end,
                               [&counts](std::int32_t id) -> Counts& { return counts[id]; });
}

void CommonLines::byAnchors(const Ids& a, Range ra, const Ids& b, Range rb, std::int64_t maxCells, Ids& out)
{
    while (ra.size() > 0 && rb.size() > 0 && a[ra.begin] == b[rb.begin]) {
        out.push_back(a[ra.begin]);
        ++ra.begin;
        ++rb.begin;
    }
    // The suffix is just counted here, since its lines must come after those of the middle.
    std::size_t suffix = 0;
    while (ra.size() > 0 && rb.size() > 0 && a[ra.end - 1] == b[rb.end - 1]) {
        --ra.end;
        --rb.end;
        ++suffix;
    }
    if (ra.size() > 0 && rb.size() > 0) {
        if (std::int64_t(ra.size() + 1) * std::int64_t(rb.size() + 1) <= maxCells) {
            byTable(a, ra, b, rb, out);
        } else {
            const Pairs unique = uniqueLines(a, ra, b, rb);
            Range gapA{ra.begin, ra.begin};
            Range gapB{rb.begin, rb.begin};
            // A gap runs up to the next anchor. A line repeated in the whole range may be unique
            // within a gap, so the recursion can find new anchors there.
            for (std::size_t p : longestIncreasing(unique)) {
                gapA.end = unique[p].first;
                gapB.end = unique[p].second;
                byAnchors(a, gapA, b, gapB, maxCells, out);
                out.push_back(a[unique[p].first]);
                gapA.begin = gapA.end + 1;
                gapB.begin = gapB.end + 1;
            }
            // Without anchors the rest has no common lines: every line of it
            // shows as removed or added.
            if (gapA.begin != ra.begin) {
                // An anchor has moved the gap's begin, so this range is smaller than the one
                // passed in and the recursion comes to an end.
                gapA.end = ra.end;
                gapB.end = rb.end;
                byAnchors(a, gapA, b, gapB, maxCells, out);
            }
        }
    }
    // ra.end was lowered by suffix above, so these are the trimmed lines.
    out.insert(out.end(), a.begin() + std::ptrdiff_t(ra.end), a.begin() + std::ptrdiff_t(ra.end + suffix));
}
