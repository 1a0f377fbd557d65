#pragma once

#include "Quillmast/model/search/ArchiveSearchHit.h"
#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "TessalCore/core/AsyncStream.h"

#include <optional>
#include <vector>

class ArchiveProvider;
class FileItem;

// One pass over one connected archive provider, handing its hits to a
// stream. Blocking; throws what the provider's listing or search raised.
class ArchiveSearchPass
{
public:
    using Continuation = AsyncStream<ArchiveSearchHit>::Continuation;

    ArchiveSearchPass(ArchiveProvider& provider, QString query, ExtendedSearchOptions options,
                      Continuation continuation);

    void searchNames();
    void searchContents();

private:
    // The files the content pass may read, depth first in listing order.
    std::vector<FileItem> collectFiles(const QString& folder) const;
    bool passesTypeFilter(const FileItem& entry) const;
    std::optional<QString> textOf(const FileItem& entry) const;
    bool yield(const FileItem& entry, double score, const QString& context, std::optional<qint64> line) const;

    ArchiveProvider& m_provider;
    const QString m_query;
    const ExtendedSearchOptions m_options;
    const Continuation m_continuation;
    const QString m_archiveName;
};
