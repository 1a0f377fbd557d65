// Feeds arbitrary bytes as the stored search history and the stored saved
// searches. A list that decodes, written again, decodes to the same records.

#include "FuzzSeeds.h"
#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/search/SearchHistoryEntry.h"
#include "Quillmast/model/search/StoredSearchJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace stored_searches_fuzzer {

// Decodes the bytes, writes the records out and decodes that text again; bytes refused the first
// time end the run quietly. The reader comes in as a function pointer, so one template serves both
// record types, which need only an id and a query that can be compared.
template <typename Record>
void roundTrip(const QByteArray& bytes, std::optional<Record> (*fromJson)(const QJsonObject&))
{
    const auto decoded = StoredSearchJson::decodeArray<Record>(bytes, fromJson);
    if (!decoded)
        return;
    const auto again
        = StoredSearchJson::decodeArray<Record>(StoredSearchJson::encodeArray(*decoded), fromJson);
    // The missing result is tested before it is dereferenced, and the sizes before the loop, which
    // indexes both lists with one counter.
    if (!again || again->size() != decoded->size())
        std::abort();
    for (std::size_t i = 0; i < decoded->size(); ++i) {
        if ((*again)[i].id != (*decoded)[i].id || (*again)[i].query != (*decoded)[i].query)
            std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One history entry, one saved search, a record whose id is no UUID, and an empty list.
    writeFuzzSeeds({
        R"([{"id":"0E6C8D6B-8C1B-4F0C-9F6A-3A2B1C0D9E8F","query":"notes","path":"/home/u","mode":"Deep Search","timestamp":787654321.25,"resultCount":3}])",
        R"([{"id":"0E6C8D6B-8C1B-4F0C-9F6A-3A2B1C0D9E8F","name":"Logs","query":"log","mode":"Hybrid","caseSensitive":false,"useRegex":true,"contentSearch":false,"fileTypes":["txt","md"]}])",
        R"([{"id":"nope","query":"q"}])",
        "[]",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Both readers get the same bytes, so no selector byte is needed and a seed shaped for one
    // also tries the other.
    roundTrip<SearchHistoryEntry>(bytes, &SearchHistoryEntry::fromJson);
    roundTrip<SavedSearch>(bytes, &SavedSearch::fromJson);
    return 0;
}

}  // namespace stored_searches_fuzzer
