#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchResult.h"
#include "Quillmast/model/search/SearchTools.h"
#include "TessalCore/core/AsyncStream.h"

#include <memory>
#include <optional>

class TransferCancellationToken;

// The Full Search source that answers as an index would. Linux has no
// Spotlight: a query without content search asks plocate's index, where
// plocate is installed and its database readable, for the paths below the
// folder and applies the predicate's rows to them itself; otherwise, and
// for content search, a bounded walk of the folder stands in for the index.
// Hits are SearchResults of source spotlight, scored 2.0 when the name
// equals the query ignoring case, else 1.0. The stream never fails. GUI thread.
class SpotlightSearchProvider
{
public:
    explicit SpotlightSearchProvider(SearchTools tools = SearchTools::system());
    ~SpotlightSearchProvider();
    SpotlightSearchProvider(const SpotlightSearchProvider&) = delete;
    SpotlightSearchProvider& operator=(const SpotlightSearchProvider&) = delete;

    // Cancels the running search first, so that its stream ends before the
    // new one starts; stops at the options' maxResults.
    AsyncStream<SearchResult> search(const QString& query, const QString& folder,
                                     const ExtendedSearchOptions& options);
    // Ends the running search and its stream; safe when nothing runs.
    void cancel();

private:
    const SearchTools m_tools;
    std::shared_ptr<TransferCancellationToken> m_token;
    std::optional<AsyncStream<SearchResult>::Continuation> m_continuation;
};
