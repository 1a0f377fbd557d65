/*
 * Runs a folder walk on the I/O pool and hands the caller the stream that the walk fills.
 */
#include "Quillmast/model/search/DeepSearchProvider.h"

#include "Quillmast/model/search/DeepSearchWalk.h"
#include "TessalCore/runtime/IoPool.h"

AsyncStream<SearchResult> DeepSearchProvider::search(const QString& query, const QString& folder,
                                                     const ExtendedSearchOptions& options)
{
    // The walk keeps its own share of this flag, so replacing it here leaves an earlier walk
    // running and out of reach of cancel.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    auto [stream, continuation] = AsyncStream<SearchResult>::make();
    ioPool()->start([query, folder, options, cancelled = m_cancelled, continuation = continuation] {
        DeepSearchWalk(query, options, cancelled, continuation).run(folder);
        continuation.finish();
    });
    return stream;
}

void DeepSearchProvider::cancel()
{
    if (m_cancelled)
        *m_cancelled = true;
}
