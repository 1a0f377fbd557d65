#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"

#include <atomic>
#include <memory>

// The Full Search source that needs no index and no tool: its own walk of a
// local folder tree on the I/O pool, matching names and, with content
// search, the text of files (plain text, PDF, office documents). Hits are
// SearchResults of source deep; the stream always ends normally. Each
// search holds its own cancellation, so cancel() stops the running walk
// for good and a later search never revives it. GUI thread.
class DeepSearchProvider
{
public:
    DeepSearchProvider() = default;
    DeepSearchProvider(const DeepSearchProvider&) = delete;
    DeepSearchProvider& operator=(const DeepSearchProvider&) = delete;

    // Starts a walk of folder and returns its hits as they come. A previous
    // walk that was not cancelled runs on into its own stream.
    AsyncStream<SearchResult> search(const QString& query, const QString& folder,
                                     const ExtendedSearchOptions& options);
    // Stops the running walk at its next entry; its stream then ends.
    void cancel();

private:
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
