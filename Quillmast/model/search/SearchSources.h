#pragma once

#include "Quillmast/model/search/ArchiveSearchHit.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"

#include <QStringList>

#include <memory>

class TessalProvider;

// The sources one search engine asks, each call returning at once with a
// stream of hits. The engine holds one set for its whole life; tests give
// it streams they fill themselves. GUI thread, except findArchives.
class SearchSources
{
public:
    virtual ~SearchSources() = default;

    virtual bool isFdAvailable() const = 0;
    virtual bool isRipgrepAvailable() const = 0;

    virtual AsyncStream<SearchResult> spotlight(const QString& query, const QString& folder,
                                                const ExtendedSearchOptions& options) = 0;
    // fd.
    virtual AsyncStream<SearchResult> fileNames(const QString& query, const QString& folder,
                                                const ExtendedSearchOptions& options) = 0;
    // rg.
    virtual AsyncStream<SearchResult> content(const QString& query, const QString& folder,
                                              const ExtendedSearchOptions& options) = 0;
    // The application's own walk.
    virtual AsyncStream<SearchResult> walk(const QString& query, const QString& folder,
                                           const ExtendedSearchOptions& options) = 0;
    virtual AsyncStream<SearchResult> remote(std::shared_ptr<TessalProvider> provider, const QString& query,
                                             const QString& folder, const ExtendedSearchOptions& options) = 0;
    // Blocking: the engine calls it on the I/O pool.
    virtual QStringList findArchives(const QString& folder, bool recursive) const = 0;
    virtual AsyncStream<ArchiveSearchHit> archiveNames(const QString& query, const QString& archivePath,
                                                       const ExtendedSearchOptions& options) = 0;
    virtual AsyncStream<ArchiveSearchHit> archiveContents(const QString& query, const QString& archivePath,
                                                          const ExtendedSearchOptions& options) = 0;

    // Stops the index query at once.
    virtual void cancelSpotlight() = 0;
    // Stops the own walk and the fd and rg tools; a later search is not affected.
    virtual void cancelLocal() = 0;
};
