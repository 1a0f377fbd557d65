/*
 * Puts five search providers behind the SearchSources interface, so the code that runs a search
 * can be written against that interface alone. Searches return streams, while findArchives returns
 * its list directly. Cancelling comes in two parts, cancelSpotlight for the Spotlight provider and
 * cancelLocal for the walk and fast providers, so one can be asked to stop without the other.
 */
#pragma once

#include "Quillmast/model/search/ArchiveSearchProvider.h"
#include "Quillmast/model/search/DeepSearchProvider.h"
#include "Quillmast/model/search/FastSearchProvider.h"
#include "Quillmast/model/search/RemoteSearchProvider.h"
#include "Quillmast/model/search/SearchSources.h"
#include "Quillmast/model/search/SpotlightSearchProvider.h"

// The five sources the application searches with, created once and reused
// by every run.
class InstalledSearchSources : public SearchSources
{
public:
    // Answered by m_fast, the provider that fileNames and content also use, so the answer concerns
    // the instance that would run them.
    bool isFdAvailable() const override { return m_fast.isFdAvailable(); }
    bool isRipgrepAvailable() const override { return m_fast.isRipgrepAvailable(); }

    AsyncStream<SearchResult> spotlight(const QString& query, const QString& folder,
                                        const ExtendedSearchOptions& options) override;
    AsyncStream<SearchResult> fileNames(const QString& query, const QString& folder,
                                        const ExtendedSearchOptions& options) override;
    AsyncStream<SearchResult> content(const QString& query, const QString& folder,
                                      const ExtendedSearchOptions& options) override;
    AsyncStream<SearchResult> walk(const QString& query, const QString& folder,
                                   const ExtendedSearchOptions& options) override;
    AsyncStream<SearchResult> remote(std::shared_ptr<TessalProvider> provider, const QString& query,
                                     const QString& folder, const ExtendedSearchOptions& options) override;
    QStringList findArchives(const QString& folder, bool recursive) const override;
    AsyncStream<ArchiveSearchHit> archiveNames(const QString& query, const QString& archivePath,
                                               const ExtendedSearchOptions& options) override;
    AsyncStream<ArchiveSearchHit> archiveContents(const QString& query, const QString& archivePath,
                                                  const ExtendedSearchOptions& options) override;

    void cancelSpotlight() override { m_spotlight.cancel(); }
    void cancelLocal() override;

private:
    // Held by value, so the providers live as long as this object, and a cancel reaches the same
    // instance that began the search.
    SpotlightSearchProvider m_spotlight;
    DeepSearchProvider m_deep;
    FastSearchProvider m_fast;
    ArchiveSearchProvider m_archive;
    RemoteSearchProvider m_remote;
};
