/*
 * Orders the rows of a listing by computing comparable values per item up front and then sorting
 * row numbers instead of the items themselves. run() first assigns each row to a band, folders or
 * the rest, and takes a counting pass when the name keys already carry ranks. Otherwise SortKeys
 * fills vectors indexed by row, and a stable sort of the new rows is merged with the presorted
 * ones. Both paths work in ascending order, and a descending answer comes from reversing each band
 * at the end, so the folder placement survives.
 */
#include "Quillmast/model/pane/SortJob.h"

#include "Quillmast/model/feedback/PerfInterval.h"
#include "Quillmast/model/pane/NameKeyWindows.h"
#include "TessalCore/core/NaturalCompare.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// UTF-16 order equals code point order except that surrogates sort below
// U+E000..U+FFFF; this shifts them above.
char32_t codePointOrder(char16_t unit)
{
    // Units from 0xE000 up move down by 0x800 into the gap that the surrogates leave when they
    // move up by 0x2000. For example 0xFF5E becomes 0xF75E, while the surrogate 0xD83D becomes
    // 0xF83D and so sorts after it, as its code point above U+FFFF must.
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

int ordinalCompare(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointOrder(x) < codePointOrder(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

template <typename T> int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

qint64 msecs(const QDateTime& date)
{
    return date.toMSecsSinceEpoch();
}

// The name order of one sort.
class NameOrder
{
public:
    explicit NameOrder(const NameSortKeys& keys)
        : m_keys(keys)
        , m_windows(keys.size(), KeyAt{keys})
    {
    }

    int compare(int a, int b) const { return m_windows.compare(a, b, KeyAt{m_keys}); }

private:
    struct KeyAt
    {
        const NameSortKeys& keys;
        const char* operator()(qsizetype index) const { return keys.key(index); }
    };

    const NameSortKeys& m_keys;
    const NameKeyWindows m_windows;
};

// The comparable values of every item, computed once per sort.
class SortKeys
{
public:
    explicit SortKeys(const SortJob& job)
        : m_job(job)
        , m_key(job.sortKey)
        , m_ownNames(hasNameKeys(job) ? NameSortKeys() : NameSortKeys(job.items))
        , m_names(hasNameKeys(job) ? job.nameKeys : m_ownNames)
        , m_nameOrder(m_names)
    {
        if (m_key != SortKey::name)
            fillPrimary();
    }

    // Negative when row a goes first in ascending order.
    int compare(int a, int b) const
    {
        const int primary = comparePrimary(a, b);
        // For the name key the primary comparison already is the name order, so a tie is final and
        // asking again would only repeat it.
        if (primary != 0 || m_key == SortKey::name)
            return primary;
        return m_nameOrder.compare(a, b);
    }

private:
    static bool hasNameKeys(const SortJob& job) { return job.nameKeys.size() == job.items.size(); }

    int comparePrimary(int a, int b) const
    {
        switch (m_key) {
        case SortKey::name: return m_nameOrder.compare(a, b);
        case SortKey::size:
        case SortKey::date:
        case SortKey::dateAdded:
        case SortKey::dateCreated:
        case SortKey::dateLastOpened: return threeWay(m_numbers[a], m_numbers[b]);
        // The arguments are swapped so that higher ranks come first in ascending order: conflicted
        // (5) goes before modified (3), and clean rows (0) go last.
        case SortKey::git: return threeWay(m_numbers[b], m_numbers[a]);
        case SortKey::type:
        case SortKey::ext:
        case SortKey::permissions:
        case SortKey::owner:
        case SortKey::group: return ordinalCompare(m_texts[a], m_texts[b]);
        case SortKey::kind:
        case SortKey::location: return compareNatural(a, b);
        case SortKey::tags: return compareTags(a, b);
        }
        return 0;
    }

    int compareNatural(int a, int b) const
    {
        return m_distinctKeys[m_keyOfRow[a]].compare(m_distinctKeys[m_keyOfRow[b]]);
    }

    // Tagged rows before untagged ones; untagged rows tie.
    int compareTags(int a, int b) const
    {
        // In threeWay false sorts below true, so an untagged row a against a tagged row b gives 1
        // and goes after it.
        const bool aEmpty = m_texts[a].isEmpty();
        const bool bEmpty = m_texts[b].isEmpty();
        if (aEmpty || bEmpty)
            return threeWay(aEmpty, bEmpty);
        return compareNatural(a, b);
    }

    void fillPrimary()
    {
        for (const FileItem& item : m_job.items) {
            // Each case but name adds exactly one entry per item to every vector that
            // comparePrimary reads for that key; skipping an item would shift the values of the
            // rows after it.
            switch (m_key) {
            case SortKey::size: m_numbers.push_back(item.size()); break;
            case SortKey::date: m_numbers.push_back(msecs(item.modificationDate())); break;
            case SortKey::dateAdded:
                m_numbers.push_back(msecs(item.dateAdded().value_or(item.modificationDate())));
                break;
            case SortKey::dateCreated: m_numbers.push_back(msecs(item.creationDate())); break;
            case SortKey::dateLastOpened:
                // Never opened counts as the distant past.
                m_numbers.push_back(item.dateLastOpened() ? msecs(*item.dateLastOpened())
                                                          : std::numeric_limits<qint64>::min());
                break;
            case SortKey::git: m_numbers.push_back(m_job.gitPriority.value(item.path(), 0)); break;
            case SortKey::type: m_texts.push_back(item.uniformType().value_or(QString())); break;
            case SortKey::ext:
                // Case-insensitive, so "JPG" and "jpg" sort together.
                m_texts.push_back(item.fileExtension().value_or(QString()).toLower());
                break;
            case SortKey::permissions: m_texts.push_back(item.permissionsString()); break;
            case SortKey::owner: m_texts.push_back(m_job.ownerNames.value(item.ownerUID())); break;
            case SortKey::group: m_texts.push_back(m_job.groupNames.value(item.ownerGID())); break;
            case SortKey::kind: addNatural(m_job.kinds.value(item.path())); break;
            case SortKey::location: addNatural(item.relativePath().value_or(QString())); break;
            case SortKey::tags:
                m_texts.push_back(m_job.tagKeys.value(item.path()));
                addNatural(m_texts.back());
                break;
            case SortKey::name: break;
            }
        }
    }

    // Few distinct texts (kinds, tags) get one collation key each.
    void addNatural(const QString& text)
    {
        auto found = m_keyIndex.constFind(text);
        if (found == m_keyIndex.cend()) {
            // The index is the size before the key is appended, so this insert must precede the
            // push_back. Kinds "Folder", "PDF", "Folder" give two keys and m_keyOfRow 0, 1, 0.
            found = m_keyIndex.insert(text, int(m_distinctKeys.size()));
            m_distinctKeys.push_back(naturalSortKey(text));
        }
        m_keyOfRow.push_back(*found);
    }

    const SortJob& m_job;
    const SortKey m_key;
    // Members are initialised in declaration order, and m_names may refer to m_ownNames while
    // m_nameOrder refers to m_names, so these three must stay in this order.
    const NameSortKeys m_ownNames;
    const NameSortKeys& m_names;
    const NameOrder m_nameOrder;
    std::vector<qint64> m_numbers;
    std::vector<QString> m_texts;
    std::vector<QCollatorSortKey> m_distinctKeys;
    std::vector<int> m_keyOfRow;
    QHash<QString, int> m_keyIndex;
};

// 0 for the rows of the first band, 1 for the second; one band when mixed.
int bandOf(const FileItem& item, FolderPlacement placement)
{
    switch (placement) {
    case FolderPlacement::top: return item.isDirectory() ? 0 : 1;
    case FolderPlacement::bottom: return item.isDirectory() ? 1 : 0;
    case FolderPlacement::mixed: break;
    }
    return 0;
}

// Turns an ascending order into the descending one and back: each band
// reversed in place, the bands where they were.
void reverseInBands(QList<int>& order, const std::vector<int>& bands)
{
    // The rows must already be grouped by band, first band first. With rows 3 and 1 in the first
    // band and 0 and 2 in the second, 3, 1, 0, 2 becomes 1, 3, 2, 0. With a single band the whole
    // order is reversed.
    const auto firstOfSecondBand
        = std::find_if(order.begin(), order.end(), [&](int row) { return bands[row] != 0; });
    std::reverse(order.begin(), firstOfSecondBand);
    std::reverse(firstOfSecondBand, order.end());
}

// The ascending order by band, then rank, ties in listing order: one
// counting pass, since ranks are dense and below the folder's entries.
QList<int> rankedOrder(const NameSortKeys& keys, const std::vector<int>& bands)
{
    const qsizetype count = keys.size();
    quint32 rankCount = 0;
    for (qsizetype i = 0; i < count; ++i)
        rankCount = std::max(rankCount, keys.rank(i) + 1);
    const auto bucketOf = [&](qsizetype i) { return size_t(bands[size_t(i)]) * rankCount + keys.rank(i); };
    // Counts go one slot to the right, so that after the running sum starts[b] is the position of
    // bucket b's first row. Ranks 1, 0, 1 with bands 0, 1, 0 give buckets 1, 2, 1, sums 0, 0, 2,
    // 3, 3 and the order 0, 2, 1.
    std::vector<int> starts(2 * size_t(rankCount) + 1, 0);
    for (qsizetype i = 0; i < count; ++i)
        ++starts[bucketOf(i) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    QList<int> order(count);
    for (qsizetype i = 0; i < count; ++i)
        order[starts[bucketOf(i)]++] = int(i);
    return order;
}

}  // namespace

QList<int> SortJob::run() const
{
    std::vector<int> bands;
    bands.reserve(size_t(items.size()));
    for (const FileItem& item : items)
        bands.push_back(bandOf(item, folderPlacement));
    if (sortKey == SortKey::name && nameKeys.size() == items.size() && nameKeys.hasRanks()) {
        // The same order as the sort below gives, whatever part of it was sorted before.
        QList<int> order = rankedOrder(nameKeys, bands);
        if (sortOrder == SortOrder::descending)
            reverseInBands(order, bands);
        return order;
    }
    const SortKeys keys(*this);
    const auto before = [&](int a, int b) {
        if (bands[a] != bands[b])
            return bands[a] < bands[b];
        return keys.compare(a, b) < 0;
    };

    Q_ASSERT(sortedPrefix.size() <= items.size());
    // The prefix must hold exactly the rows from 0 to its size minus one, because the numbering
    // below continues from there.
    QList<int> order = sortedPrefix;
    // A descending prefix is turned to ascending first, because the merge uses the ascending
    // comparison. Sizes 10, 30, 20 with prefix 1, 0 give 0, 1 here, then 0, 2, 1 after the merge,
    // and 1, 2, 0 after the final reversal.
    if (sortOrder == SortOrder::descending)
        reverseInBands(order, bands);
    const qsizetype sorted = order.size();
    order.resize(items.size());
    std::iota(order.begin() + sorted, order.end(), int(sorted));
    // Both merge and sort are stable, and every sorted row comes before
    // every new one in the listing: complete ties keep listing order.
    std::stable_sort(order.begin() + sorted, order.end(), before);
    std::inplace_merge(order.begin(), order.begin() + sorted, order.end(), before);

    if (sortOrder == SortOrder::descending)
        reverseInBands(order, bands);
    return order;
}

SortJob::Timed SortJob::runTimed() const
{
    PerfInterval interval("Sort", QStringLiteral("%1 items").arg(items.size()));
    // A steady clock keeps a change of the system time during the sort out of the measurement.
    const auto start = std::chrono::steady_clock::now();
    Timed timed{run(), 0};
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    timed.ms = elapsed.count();
    return timed;
}
