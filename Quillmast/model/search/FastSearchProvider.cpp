/*
 * Starts each search as a FastSearchRun on the I/O pool and hands the caller its stream at once.
 * Both kinds of search go through start(), which pairs the stream with a new token and notes that
 * token weakly in m_running, where cancel() finds it. No lock guards m_running, so searches and
 * cancel() must stay on one thread.
 */
#include "Quillmast/model/search/FastSearchProvider.h"

#include "Quillmast/model/search/FastSearchArguments.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QThreadPool>

#include <algorithm>

FastSearchProvider::FastSearchProvider(SearchTools tools)
    : m_tools(std::move(tools))
{
}

AsyncStream<SearchResult> FastSearchProvider::searchFileNames(const QString& query, const QString& folder,
                                                              const ExtendedSearchOptions& options)
{
    std::optional<FastSearchRun::UndecodableNames> undecodable;
    // The matcher gets the caller's options unchanged; the case and regex settings that
    // forFdUndecodable forces apply to its listing alone.
    if (options.useRegex)
        undecodable
            = FastSearchRun::UndecodableNames{FastSearchArguments::forFdUndecodable(folder, options),
                                              std::make_shared<const SearchQueryMatcher>(query, options)};
    return start(FastSearchRun::Kind::names, m_tools.fd(), FastSearchArguments::forFd(query, folder, options),
                 folder, options.maxResults, std::move(undecodable));
}

AsyncStream<SearchResult> FastSearchProvider::searchContent(const QString& query, const QString& folder,
                                                            const ExtendedSearchOptions& options)
{
    return start(FastSearchRun::Kind::content, m_tools.rg(),
                 FastSearchArguments::forRipgrep(query, folder, options), folder, options.maxResults);
}

void FastSearchProvider::cancel()
{
    for (const std::weak_ptr<TransferCancellationToken>& running : m_running) {
        if (const auto token = running.lock())
            token->cancel();
    }
    m_running.clear();
}

AsyncStream<SearchResult>
FastSearchProvider::start(FastSearchRun::Kind kind, const std::optional<QString>& tool, QStringList arguments,
                          const QString& folder, qint64 maxResults,
                          std::optional<FastSearchRun::UndecodableNames> undecodable)
{
    auto [stream, continuation] = AsyncStream<SearchResult>::make();
    if (!tool) {
        continuation.finish();
        return stream;
    }
    // A finished run does not remove its own token, so without this the list would grow with every
    // search until the next cancel().
    std::erase_if(m_running, [](const auto& running) { return running.expired(); });
    auto token = std::make_shared<TransferCancellationToken>();
    m_running.push_back(token);
    // A consumer that stops reading stops the tool too.
    continuation.setOnCancel([weak = std::weak_ptr(token)] {
        // Held weakly: a strong capture would keep the token, and so its entry in m_running, alive
        // for as long as the handler.
        if (const auto token = weak.lock())
            token->cancel();
    });
    // The task owns the run, and the run owns the token, so cancel() also reaches a search that is
    // still queued.
    ioPool()->start(
        [run = std::make_shared<FastSearchRun>(kind, *tool, std::move(arguments), folder, maxResults, token,
                                               continuation, std::move(undecodable))] { run->run(); });
    return stream;
}
