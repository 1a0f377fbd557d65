/*
 * Lines up two lists of lines by setting aside the equal ones at both ends and searching only the
 * middle for the fewest removals and additions. compare() replays that script with one counter for
 * each side and pairs the edits between kept lines into rows. When editScript() gives up, the
 * whole middle is treated as one run of edits. lines() cuts raw text into such lists.
 */
#include "Quillmast/model/diff/LineDiff.h"

#include <vector>

namespace {

enum class Op { keep, remove, add };

// Myers' greedy shortest edit script over the middle of the texts, keeping
// the frontier of every round (only its 2d + 1 diagonals) to walk back along.
std::optional<std::vector<Op>> editScript(const QStringList& a, int aBegin, int aEnd, const QStringList& b,
                                          int bBegin, int bEnd)
{
    const int n = aEnd - aBegin;
    const int m = bEnd - bBegin;
    // Removing all n lines and adding all m always works, so the search can fail only when n + m
    // exceeds maxEdits.
    const int limit = std::min(n + m, LineDiff::maxEdits);
    std::vector<std::vector<int>> trace;
    // A spare slot at each end keeps the reads at k - 1 and k + 1 in bounds, and the zeros start
    // round 0 at x = 0.
    std::vector<int> v(2 * limit + 3, 0);
    const int offset = limit + 1;
    for (int d = 0; d <= limit; ++d) {
        for (int k = -d; k <= d; k += 2) {
            // v holds the furthest x on each diagonal k = x - y. Coming from k + 1 adds a line and
            // keeps x; coming from k - 1 removes one and advances x. For a single line B against
            // C, round 1 reaches x = 0 and x = 1, and round 2 ends at x = 1, y = 1.
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a.at(aBegin + x) == b.at(bBegin + y)) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                std::vector<Op> ops;
                int cx = n;
                int cy = m;
                for (int back = d; back > 0; --back) {
                    // Round back - 1 kept its diagonals -(back - 1) to back - 1.
                    const std::vector<int>& prev = trace[back - 1];
                    const auto at = [&prev, back](int k) { return prev[k + back - 1]; };
                    const int ck = cx - cy;
                    const bool down = ck == -back || (ck != back && at(ck - 1) < at(ck + 1));
                    const int pk = down ? ck + 1 : ck - 1;
                    const int px = at(pk);
                    const int py = px - pk;
                    // Equal lines were passed after the round's edit, so walking backwards takes
                    // them off first and stops at the point the edit led to.
                    while (cx > px + (down ? 0 : 1) && cy > py + (down ? 1 : 0)) {
                        ops.push_back(Op::keep);
                        --cx;
                        --cy;
                    }
                    ops.push_back(down ? Op::add : Op::remove);
                    cx = px;
                    cy = py;
                }
                while (cx > 0 && cy > 0) {
                    ops.push_back(Op::keep);
                    --cx;
                    --cy;
                }
                return std::vector<Op>(ops.rbegin(), ops.rend());
            }
        }
        // Later rounds overwrite v, so this one is copied, with diagonal -d at index 0 as the walk
        // back expects.
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    return std::nullopt;
}

}  // namespace

QStringList LineDiff::lines(const QString& text)
{
    QStringList result = text.split(QLatin1Char('\n'));
    // Splitting "a\n" gives "a" and "", and only the first is a line; an empty text gives no lines
    // at all.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    for (QString& line : result) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return result;
}

QList<LineDiff::Row> LineDiff::compare(const QStringList& left, const QStringList& right)
{
    int prefix = 0;
    while (prefix < left.size() && prefix < right.size() && left.at(prefix) == right.at(prefix))
        ++prefix;
    int suffix = 0;
    // Stopping short of the prefix keeps a line from being counted twice: for one "a" against two,
    // the prefix takes the first and the suffix stays 0, leaving one added row.
    while (suffix < left.size() - prefix && suffix < right.size() - prefix
           && left.at(left.size() - 1 - suffix) == right.at(right.size() - 1 - suffix))
        ++suffix;
    const int leftEnd = int(left.size()) - suffix;
    const int rightEnd = int(right.size()) - suffix;
    std::vector<Op> ops;
    if (auto script = editScript(left, prefix, leftEnd, right, prefix, rightEnd)) {
        ops = std::move(*script);
    } else {
        ops.assign(leftEnd - prefix, Op::remove);
        ops.insert(ops.end(), rightEnd - prefix, Op::add);
    }

    QList<Row> rows;
    for (int i = 0; i < prefix; ++i)
        rows.append({Kind::same, i, i});
    int l = prefix;
    int r = prefix;
    for (std::size_t i = 0; i < ops.size();) {
        if (ops[i] == Op::keep) {
            rows.append({Kind::same, l++, r++});
            ++i;
            continue;
        }
        // A run of removals and additions: they face each other as changes.
        QList<int> removed;
        QList<int> added;
        for (; i < ops.size() && ops[i] != Op::keep; ++i) {
            if (ops[i] == Op::remove)
                removed.append(l++);
            else
                added.append(r++);
        }
        const qsizetype both = std::min(removed.size(), added.size());
        for (qsizetype j = 0; j < std::max(removed.size(), added.size()); ++j) {
            Row row;
            // Pairs by position: three removed lines against one added give one changed row, then
            // two removed rows.
            row.kind = j < both ? Kind::changed : (j < removed.size() ? Kind::removed : Kind::added);
            if (j < removed.size())
                row.left = removed.at(j);
            if (j < added.size())
                row.right = added.at(j);
            rows.append(row);
        }
    }
    for (int i = 0; i < suffix; ++i)
        rows.append({Kind::same, leftEnd + i, rightEnd + i});
    return rows;
}
