#pragma once

#include "Quillmast/model/search/ArchiveSearchHit.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/AsyncStream.h"

#include <QStringList>

#include <memory>

class ArchiveProvider;

// The Full Search source inside archives: finds the ZIP-family and RAR
// archives below a folder and searches each through the library's archive
// providers, one pass for names and one for the text of entries. Each pass
// opens its own provider without a password (an encrypted archive gives no
// hits), ends its stream with the error that opening or listing raised,
// and disconnects when it ends. Only entries listed at no more than
// kContentLimit bytes are read, and never more than that. Dropping a
// pass's stream stops it at its next entry. Stateless; passes run on the
// I/O pool.
class ArchiveSearchProvider
{
public:
    static constexpr qint64 kContentLimit = 10'485'760;

    explicit ArchiveSearchProvider(ArchiveTools tools = ArchiveTools::system());

    // Whether the path's extension, in any case, is zip, jar, war, ear,
    // ipa, apk or rar.
    static bool isArchive(const QString& path);

    // The archive paths below folder (only its own items without
    // recursion), judged by name alone, hidden ones included, in walk
    // order; links are not entered. Empty when the folder cannot be read.
    // Blocking.
    static QStringList findArchives(const QString& folder, bool recursive);

    // Name hits (0.8, context "In archive: " and the archive's name): every
    // entry, file or folder, whose name holds the query ignoring case, as
    // the provider's own search finds it; the options do not narrow it.
    AsyncStream<ArchiveSearchHit> searchFileNames(const QString& query, const QString& archivePath,
                                                  const ExtendedSearchOptions& options) const;
    // Content hits (0.9, the first matching line's number and context) of
    // text entries, found as plain text; honours caseSensitive,
    // includeHidden, recursive (below the archive's top level) and fileTypes.
    AsyncStream<ArchiveSearchHit> searchContents(const QString& query, const QString& archivePath,
                                                 const ExtendedSearchOptions& options) const;

    // A provider without a password on the archive at archivePath, not yet
    // connected; none for an archive no installed tool reads.
    static std::shared_ptr<ArchiveProvider> createProvider(const QString& archivePath,
                                                           const ArchiveTools& tools);

private:

    const ArchiveTools m_tools;
};
