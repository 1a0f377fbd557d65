#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The options of a provider search; each provider says how it honours them.
struct SearchOptions
{
    bool recursive = false;
    bool caseSensitive = false;
    bool includeHidden = false;
    // The search ends once this many items have been yielded.
    int maxResults = 0;
    bool contentSearch = false;
    bool regex = false;
    // File extensions to keep; absent keeps every type.
    std::optional<QSet<QString>> fileTypes;
};
