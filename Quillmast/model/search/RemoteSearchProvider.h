#pragma once

#include "Quillmast/model/search/ExtendedSearchOptions.h"
#include "Quillmast/model/search/SearchResult.h"
#include "TessalCore/core/AsyncStream.h"

#include <memory>

class TessalProvider;

// The Full Search source of a remote pane: its own walk through the pane's
// provider, listing each folder with ls() and matching file names and, with
// content search, the text of small text-like files the provider reads
// (plain text, PDF, office documents). Hits are SearchResults of source
// provider, 1.0 for a name and 0.9 for a file's first content match; the
// stream always ends normally. Folders listed as links are not entered and
// each folder path is walked once, so a cycle of links on the server ends.
// Dropping or cancelling the stream stops the walk before its next listing
// or read. Stateless; the walk runs on the I/O pool.
class RemoteSearchProvider
{
public:
    // The most a file may list, and the most that is read of it.
    static constexpr qint64 kContentLimit = 10'485'760;

    // Honours recursive, caseSensitive, includeHidden, maxResults,
    // contentSearch, useRegex and fileTypes; an invalid expression is
    // matched as plain text.
    AsyncStream<SearchResult> search(std::shared_ptr<TessalProvider> provider, const QString& query,
                                     const QString& folder, const ExtendedSearchOptions& options) const;

    // Whether a file with this extension (lower case, without the dot) has
    // its content searched.
    static bool isTextExtension(const QString& extension);
};
