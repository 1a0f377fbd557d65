/*
 * Runs at most one current search, as a SpotlightRun on the IO pool that gets the stream's
 * continuation and a token. Both are also kept here, so that cancel(), which search() and the
 * destructor call, can reach the run and end its stream.
 */
#include "Quillmast/model/search/SpotlightSearchProvider.h"

#include "Quillmast/model/search/SpotlightRun.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QThreadPool>

SpotlightSearchProvider::SpotlightSearchProvider(SearchTools tools)
    : m_tools(std::move(tools))
{
}

SpotlightSearchProvider::~SpotlightSearchProvider()
{
    cancel();
}

AsyncStream<SearchResult> SpotlightSearchProvider::search(const QString& query, const QString& folder,
                                                          const ExtendedSearchOptions& options)
{
    cancel();
    auto [stream, continuation] = AsyncStream<SearchResult>::make();
    m_token = std::make_shared<TransferCancellationToken>();
    m_continuation = continuation;
    std::optional<SpotlightRun::Index> index;
    if (!options.contentSearch) {
        if (const std::optional<QString> plocate = m_tools.plocate())
            index = SpotlightRun::Index{*plocate, m_tools.locateDatabase};
    }
    QString root = folder;
    // Trailing slashes go, but a lone "/" stays: "/home/a//" becomes "/home/a".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The job owns the run and does not capture this, so it may outlast the provider.
    ioPool()->start(
        [run = std::make_shared<SpotlightRun>(SpotlightPredicate(query, options), root, options.maxResults,
                                              index, m_token, continuation)] { run->run(); });
    return stream;
}

void SpotlightSearchProvider::cancel()
{
    if (m_token)
        m_token->cancel();
    if (m_continuation)
        m_continuation->finish();
    m_token.reset();
    m_continuation.reset();
}
