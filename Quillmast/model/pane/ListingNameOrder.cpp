#include "Quillmast/model/pane/ListingNameOrder.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/IoPool.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <numeric>

struct ListingNameOrder::State
{
    SortOrder order;
    FolderPlacement placement;
    // In the order the entries are read, once entryOrder() ran.
    QStringList names;
    NameSortKeys keys;
    // Where the next record's name is looked for.
    mutable qsizetype next = 0;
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

// The decoded names of a folder and their keys, made in a few chunks on
// the I/O pool: a key costs about a microsecond, and a large folder's would
// otherwise hold its first rows back by a tenth of a second.
class NamedChunks
{
public:
    explicit NamedChunks(const std::vector<QByteArray>& names)
        : m_chunkSize(std::max(kMinChunk, (names.size() + kMaxChunks - 1) / kMaxChunks))
    {
        for (size_t begin = 0; begin < names.size(); begin += m_chunkSize)
            m_chunks.push_back({begin, std::min(names.size(), begin + m_chunkSize), {}, {}});
        QtConcurrent::blockingMap(ioPool(), m_chunks, [&names](Chunk& chunk) {
            chunk.names.reserve(qsizetype(chunk.end - chunk.begin));
            chunk.keys.reserve(qsizetype(chunk.end - chunk.begin));
            for (size_t i = chunk.begin; i < chunk.end; ++i) {
                chunk.names.append(PathCodec::decode(names[i]));
                chunk.keys.append(chunk.names.back());
            }
        });
    }

    const char* key(size_t index) const
    {
        return m_chunks[index / m_chunkSize].keys.key(qsizetype(index % m_chunkSize));
    }

    // Hands name index and its key over; once for each index.
    void moveTo(size_t index, QStringList& names, NameSortKeys& keys) const
    {
        Chunk& chunk = m_chunks[index / m_chunkSize];
        names.append(std::move(chunk.names[qsizetype(index % m_chunkSize)]));
        keys.append(chunk.keys, qsizetype(index % m_chunkSize));
    }

private:
    // The listing's thread and three of the pool's, as the status reads
    // after them use; a small folder stays on the listing's thread.
    static constexpr size_t kMaxChunks = 4;
    static constexpr size_t kMinChunk = 4096;

    struct Chunk
    {
        size_t begin;
        size_t end;
        QStringList names;
        NameSortKeys keys;
    };

    const size_t m_chunkSize;
    mutable std::vector<Chunk> m_chunks;
};

}  // namespace

ListingNameOrder::ListingNameOrder(SortOrder order, FolderPlacement placement)
    : m_state(std::make_shared<State>(State{order, placement, {}, {}}))
{
}

EntryOrder ListingNameOrder::entryOrder() const
{
    return [state = m_state](const std::vector<QByteArray>& names, const std::vector<unsigned char>& types) {
        const size_t count = names.size();
        const NamedChunks named(names);
        std::vector<int> ranks(count);
        for (size_t i = 0; i < count; ++i)
            ranks[i] = rankOf(types[i], state->placement);
        const bool descending = state->order == SortOrder::descending;
        const auto before = [&](size_t a, size_t b) {
            if (ranks[a] != ranks[b])
                return ranks[a] < ranks[b];
            const int byName = descending ? std::strcmp(named.key(b), named.key(a))
                                          : std::strcmp(named.key(a), named.key(b));
            return byName != 0 ? byName < 0 : a < b;
        };
        std::vector<size_t> first(count);
        std::iota(first.begin(), first.end(), size_t(0));
        const auto firstEnd = first.begin() + qsizetype(std::min(count, kFirstRows));
        std::nth_element(first.begin(), firstEnd, first.end(), before);
        std::sort(first.begin(), firstEnd, before);
        first.erase(firstEnd, first.end());
        // The others as the folder returned them.
        std::vector<char> isFirst(count, 0);
        for (const size_t i : first)
            isFirst[i] = 1;
        std::vector<size_t> order = std::move(first);
        order.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            if (!isFirst[i])
                order.push_back(i);
        }

        state->names.reserve(qsizetype(count));
        state->keys.reserve(qsizetype(count));
        for (const size_t i : order)
            named.moveTo(i, state->names, state->keys);
        return order;
    };
}

void ListingNameOrder::appendKey(const FileItem& item, NameSortKeys& keys) const
{
    // Records come in the order given, less the entries that vanished.
    const State& state = *m_state;
    for (qsizetype i = state.next; i < state.names.size(); ++i) {
        if (state.names.at(i) == item.name()) {
            keys.append(state.keys, i);
            state.next = i + 1;
            return;
        }
    }
    keys.append(item.name());
}
