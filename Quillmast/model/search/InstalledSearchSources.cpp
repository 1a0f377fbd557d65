/*
 * Hands each kind of search to the provider that carries it out and returns that provider's stream
 * unchanged, so this layer adds no filtering or error handling of its own. Names and contents on
 * disk share one provider, names and contents in archives share another, while Spotlight, the
 * folder walk and remote folders have one each. The paths findArchives returns are what
 * archiveNames and archiveContents take, one archive per call.
 */
#include "Quillmast/model/search/InstalledSearchSources.h"

AsyncStream<SearchResult> InstalledSearchSources::spotlight(const QString& query, const QString& folder,
                                                            const ExtendedSearchOptions& options)
{
    return m_spotlight.search(query, folder, options);
}

AsyncStream<SearchResult> InstalledSearchSources::fileNames(const QString& query, const QString& folder,
                                                            const ExtendedSearchOptions& options)
{
    return m_fast.searchFileNames(query, folder, options);
}

AsyncStream<SearchResult> InstalledSearchSources::content(const QString& query, const QString& folder,
                                                          const ExtendedSearchOptions& options)
{
    return m_fast.searchContent(query, folder, options);
}

AsyncStream<SearchResult> InstalledSearchSources::walk(const QString& query, const QString& folder,
                                                       const ExtendedSearchOptions& options)
{
    return m_deep.search(query, folder, options);
}

AsyncStream<SearchResult> InstalledSearchSources::remote(std::shared_ptr<TessalProvider> provider,
                                                         const QString& query, const QString& folder,
                                                         const ExtendedSearchOptions& options)
{
    // Moved, not copied, as this function has no further use for its share of the provider.
    return m_remote.search(std::move(provider), query, folder, options);
}

QStringList InstalledSearchSources::findArchives(const QString& folder, bool recursive) const
{
    // Called on the class itself: listing archives uses none of m_archive's state and gives a
    // finished list, not a stream.
    return ArchiveSearchProvider::findArchives(folder, recursive);
}

AsyncStream<ArchiveSearchHit> InstalledSearchSources::archiveNames(const QString& query,
                                                                   const QString& archivePath,
                                                                   const ExtendedSearchOptions& options)
{
    return m_archive.searchFileNames(query, archivePath, options);
}

AsyncStream<ArchiveSearchHit> InstalledSearchSources::archiveContents(const QString& query,
                                                                      const QString& archivePath,
                                                                      const ExtendedSearchOptions& options)
{
    return m_archive.searchContents(query, archivePath, options);
}

void InstalledSearchSources::cancelLocal()
{
    // m_fast serves both fileNames and content, so these two calls address three kinds of search;
    // Spotlight, archive and remote searches are left alone.
    m_deep.cancel();
    m_fast.cancel();
}
