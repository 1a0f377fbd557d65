#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/FastSearchRun.h"
#include "Quillmast/model/search/SearchResult.h"
#include "Quillmast/model/search/SearchTools.h"
#include "TessalCore/core/AsyncStream.h"

#include <memory>
#include <vector>

class TransferCancellationToken;

// The Full Search source that hands the work to fd (names) and rg
// (contents) where the tool locator finds them. Each search runs the tool
// on the I/O pool under a token of its own, so a new search never revives a
// cancelled one and cancel() reaches every search still running, ending its
// tool. Hits are SearchResults of source deep. GUI thread.
class FastSearchProvider
{
public:
    explicit FastSearchProvider(SearchTools tools = SearchTools::system());
    FastSearchProvider(const FastSearchProvider&) = delete;
    FastSearchProvider& operator=(const FastSearchProvider&) = delete;

    // Asked afresh at every call.
    bool isFdAvailable() const { return m_tools.fd().has_value(); }
    bool isRipgrepAvailable() const { return m_tools.rg().has_value(); }

    // The files and folders whose names match, as fd finds them; for a
    // regular expression also the names that are no UTF-8 that it matches
    // with each such byte read as U+FFFD. Without fd the stream ends at once
    // and empty; a tool that cannot start or refuses the search ends it with
    // the error.
    AsyncStream<SearchResult> searchFileNames(const QString& query, const QString& folder,
                                              const ExtendedSearchOptions& options);
    // The first matching line of each file, as rg finds them.
    AsyncStream<SearchResult> searchContent(const QString& query, const QString& folder,
                                            const ExtendedSearchOptions& options);
    // Stops every running search and ends its tool; their streams then end.
    void cancel();

private:
    AsyncStream<SearchResult> start(FastSearchRun::Kind kind, const std::optional<QString>& tool,
                                    QStringList arguments, const QString& folder, qint64 maxResults,
                                    std::optional<FastSearchRun::UndecodableNames> undecodable
                                    = std::nullopt);

    const SearchTools m_tools;
    std::vector<std::weak_ptr<TransferCancellationToken>> m_running;
};
