/*
 * Narrows one run's options to a SearchOptions, field by field.
 */
#include "Quillmast/model/search/ExtendedSearchOptions.h"

#include <algorithm>
#include <limits>

SearchOptions ExtendedSearchOptions::toSearchOptions() const
{
    SearchOptions options;
    options.recursive = recursive;
    options.caseSensitive = caseSensitive;
    options.includeHidden = includeHidden;
    // Clamped before the cast to int: 3000000000 becomes 2147483647 and a negative limit becomes
    // 0.
    options.maxResults = int(std::clamp<qint64>(maxResults, 0, std::numeric_limits<int>::max()));
    options.contentSearch = contentSearch;
    options.regex = useRegex;
    options.fileTypes = fileTypes;
    return options;
}
