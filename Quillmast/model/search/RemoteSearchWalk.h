#pragma once

#include "Quillmast/model/search/ContentSearch.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchQueryMatcher.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"

#include <QSet>

#include <optional>
#include <vector>

class TessalProvider;

// One walk of the remote search through a provider: depth-first, each
// folder listed whole before its entries are looked at, folders listed as
// links left out, each folder path once. Blocking; runs on the I/O pool.
class RemoteSearchWalk
{
public:
    using Continuation = AsyncStream<SearchResult>::Continuation;

    RemoteSearchWalk(TessalProvider& provider, const QString& query, ExtendedSearchOptions options,
                     Continuation continuation);

    void run(const QString& folder);

private:
    // False once the walk must stop.
    bool walk(const QString& folder);
    // None when the folder cannot be listed or the walk must stop.
    std::optional<std::vector<FileItem>> listing(const QString& folder);
    bool visitFile(const FileItem& item);
    bool passesTypeFilter(const FileItem& item) const;
    std::optional<QString> textOf(const FileItem& item, const QString& extension);
    bool yield(const FileItem& item, double score, const std::optional<ContentMatch>& match);
    bool shouldStop() const;

    TessalProvider& m_provider;
    const ExtendedSearchOptions m_options;
    const SearchQueryMatcher m_matcher;
    const Continuation m_continuation;
    QSet<QString> m_walked;
    qint64 m_count = 0;
};
