#pragma once

#include "TessalCore/core/SearchOptions.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The options of one Full Search run; each source says which it honours.
struct ExtendedSearchOptions
{
    bool recursive = true;
    bool caseSensitive = false;
    bool includeHidden = false;
    qint64 maxResults = 10000;
    bool contentSearch = false;
    bool useRegex = false;
    bool wholeWord = false;
    // Extensions without the dot; absent keeps every type.
    std::optional<QSet<QString>> fileTypes;
    QStringList excludePatterns;
    std::optional<qint64> minFileSize;
    std::optional<qint64> maxFileSize;
    std::optional<QDateTime> modifiedAfter;
    std::optional<QDateTime> modifiedBefore;
    bool respectIgnoreFiles = true;
    bool searchInArchives = false;
    bool archiveContentSearch = false;

    // What a provider's own search understands; the other fields are dropped.
    SearchOptions toSearchOptions() const;
};
