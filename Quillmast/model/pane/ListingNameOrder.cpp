#include "Quillmast/model/pane/ListingNameOrder.h"

#include "Quillmast/model/pane/NameKeyWindows.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/BulkWork.h"
#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <dirent.h>
#include <numeric>
#include <optional>

namespace {

// The decoded names of a folder and their keys, made in chunks on the I/O
// pool while the folder is still read: a key costs about a microsecond, and
// a large folder's would otherwise hold its first rows back by a tenth of a
// second after the last name came in.
class NamedChunks
{
public:
    // Starts on the names of each whole chunk read so far.
    void start(const std::vector<QByteArray>& names)
    {
        for (; names.size() - m_started >= kChunkSize; m_started += kChunkSize)
            m_pending.push_back(QtConcurrent::run(
                ioPool(), [chunk = slice(names, m_started, kChunkSize)] { return Chunk(chunk); }));
    }

    // Once every name is read: the last part chunk made here, as a small
    // folder's only one is, and the others waited for.
    void finish(const std::vector<QByteArray>& names)
    {
        start(names);
        std::optional<Chunk> last;
        if (m_started < names.size())
            last.emplace(slice(names, m_started, names.size() - m_started));
        for (QFuture<Chunk>& pending : m_pending)
            m_chunks.push_back(pending.takeResult());
        m_pending.clear();
        if (last)
            m_chunks.push_back(std::move(*last));
    }

    const char* key(size_t index) const
    {
        return m_chunks[index / kChunkSize].keys.key(qsizetype(index % kChunkSize));
    }

    const QString& name(size_t index) const
    {
        return m_chunks[index / kChunkSize].names.at(qsizetype(index % kChunkSize));
    }

    void appendKey(size_t index, NameSortKeys& keys, const std::shared_ptr<const NameRanks>& ranks) const
    {
        keys.append(m_chunks[index / kChunkSize].keys, qsizetype(index % kChunkSize), ranks, quint32(index));
    }

    size_t size() const
    {
        return m_chunks.empty() ? 0 : (m_chunks.size() - 1) * kChunkSize + m_chunks.back().names.size();
    }

private:
    // Enough to keep the handing over cheap next to the keys; a small
    // folder stays on the listing's thread.
    static constexpr size_t kChunkSize = 4096;

    struct Chunk
    {
        explicit Chunk(const std::vector<QByteArray>& encoded)
        {
            names.reserve(qsizetype(encoded.size()));
            keys.reserve(qsizetype(encoded.size()));
            for (const QByteArray& name : encoded) {
                names.append(PathCodec::decode(name));
                keys.append(names.back());
            }
        }

        QStringList names;
        NameSortKeys keys;
    };

    static std::vector<QByteArray> slice(const std::vector<QByteArray>& names, size_t begin, size_t count)
    {
        return {names.begin() + qsizetype(begin), names.begin() + qsizetype(begin + count)};
    }

    size_t m_started = 0;
    std::vector<QFuture<Chunk>> m_pending;
    std::vector<Chunk> m_chunks;
};

}  // namespace

struct ListingNameOrder::State
{
    SortOrder order;
    FolderPlacement placement;
    // Filled on the listing's thread until entryOrder() ran, only read after.
    NamedChunks named;
    // The index of each name in the order the entries are read, once
    // entryOrder() ran.
    std::vector<size_t> positions;
    // Made on the pool once entryOrder() ran.
    std::shared_ptr<NameRanks> ranks;
    // Where the next record's name is looked for.
    mutable size_t next = 0;
};

namespace {

// 0 for the entries that may sort into the first band, 1 for the others:
// a link or an entry of unknown type is a folder or not by its status.
int rankOf(unsigned char type, FolderPlacement placement)
{
    const bool mayBeFolder = type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
    const bool mayBeOther = type != DT_DIR;
    switch (placement) {
    case FolderPlacement::top: return mayBeFolder ? 0 : 1;
    case FolderPlacement::bottom: return mayBeOther ? 0 : 1;
    case FolderPlacement::mixed: break;
    }
    return 0;
}

// The indices of the first rows of the sort, in its order.
std::vector<size_t> firstRows(const NamedChunks& named, SortOrder sortOrder, FolderPlacement placement,
                              const std::vector<unsigned char>& types)
{
    const size_t count = types.size();
    std::vector<int> ranks(count);
    for (size_t i = 0; i < count; ++i)
        ranks[i] = rankOf(types[i], placement);
    const auto keyAt = [&named](qsizetype index) { return named.key(size_t(index)); };
    const NameKeyWindows windows(qsizetype(count), keyAt);
    const bool descending = sortOrder == SortOrder::descending;
    const auto before = [&](size_t a, size_t b) {
        if (ranks[a] != ranks[b])
            return ranks[a] < ranks[b];
        const int byName = descending ? windows.compare(qsizetype(b), qsizetype(a), keyAt)
                                      : windows.compare(qsizetype(a), qsizetype(b), keyAt);
        return byName != 0 ? byName < 0 : a < b;
    };
    std::vector<size_t> first(count);
    std::iota(first.begin(), first.end(), size_t(0));
    const auto firstEnd = first.begin() + qsizetype(std::min(count, ListingNameOrder::kFirstRows));
    std::nth_element(first.begin(), firstEnd, first.end(), before);
    std::sort(first.begin(), firstEnd, before);
    first.erase(firstEnd, first.end());
    return first;
}

// Every name's rank, so that each sort of the listing's rows by name is
// a pass over the ranks rather than a sort of the keys.
void rankAll(const NamedChunks& named, NameRanks& ranks)
{
    const size_t count = named.size();
    const auto keyAt = [&named](qsizetype index) { return named.key(size_t(index)); };
    const NameKeyWindows windows(qsizetype(count), keyAt);
    std::vector<quint32> order(count);
    std::iota(order.begin(), order.end(), quint32(0));
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return windows.compare(a, b, keyAt) < 0; });
    ranks.ofEntry.resize(count);
    quint32 rank = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && windows.compare(order[i - 1], order[i], keyAt) != 0)
            ++rank;
        ranks.ofEntry[order[i]] = rank;
    }
    ranks.ready.store(true, std::memory_order_release);
}

// The first rows, then the others as the folder returned them.
std::vector<size_t> firstRowsFirst(const NamedChunks& named, SortOrder sortOrder, FolderPlacement placement,
                                   const std::vector<unsigned char>& types)
{
    std::vector<size_t> order = firstRows(named, sortOrder, placement, types);
    std::vector<char> isFirst(types.size(), 0);
    for (const size_t i : order)
        isFirst[i] = 1;
    order.reserve(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        if (!isFirst[i])
            order.push_back(i);
    }
    return order;
}

}  // namespace

ListingNameOrder::ListingNameOrder(SortOrder order, FolderPlacement placement)
    : m_state(std::make_shared<State>(State{order, placement, {}, {}, {}}))
{
}

EntryOrder ListingNameOrder::entryOrder() const
{
    const auto orderOf
        = [state = m_state](const std::vector<QByteArray>& names, const std::vector<unsigned char>& types) {
              state->named.finish(names);
              state->ranks = std::make_shared<NameRanks>();
              startBulkWork([state] { rankAll(state->named, *state->ranks); });
              state->positions = firstRowsFirst(state->named, state->order, state->placement, types);
              return state->positions;
          };
    const auto namesRead
        = [state = m_state](const std::vector<QByteArray>& names, size_t) { state->named.start(names); };
    return EntryOrder(orderOf, namesRead,
                      [state = m_state](size_t index) { return state->named.name(index); });
}

void ListingNameOrder::appendKey(const FileItem& item, NameSortKeys& keys) const
{
    // Records come in the order given, less the entries that vanished.
    const State& state = *m_state;
    for (size_t i = state.next; i < state.positions.size(); ++i) {
        if (state.named.name(state.positions[i]) == item.name()) {
            state.named.appendKey(state.positions[i], keys, state.ranks);
            state.next = i + 1;
            return;
        }
    }
    keys.append(item.name());
}
