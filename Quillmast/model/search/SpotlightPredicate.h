#pragma once

#include "Quillmast/model/search/ContentPrefilter.h"
#include "Quillmast/model/search/SearchResult.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct ExtendedSearchOptions;
struct stat;

// The index source's query as the rows of its metadata predicate, all of
// which a hit must pass: (1) the name contains the query, folding case and
// accents ("[cd]") unless the search is case-sensitive without a regular
// expression, or, with content search, the file's text contains it,
// folding both; (2) the name ends in "." and one of the file types,
// folding both; (3, 4) the size within the bounds (a folder has none);
// (5, 6) the modification date within the bounds. Thread-safe.
class SpotlightPredicate
{
public:
    SpotlightPredicate(const QString& query, const ExtendedSearchOptions& options);

    bool searchesContent() const { return m_contentSearch; }
    // Whether a row needs an entry's status (a size or date bound); without
    // one its kind is enough.
    bool needsStatus() const;

    // The hit for a local path, by its own lstat; none when it fails a row
    // or its item cannot be built.
    std::optional<SearchResult> hit(const QString& path) const;
    // The same with the path's lstat status already read.
    std::optional<SearchResult> hit(const QString& path, const struct stat& status) const;
    // The same for an entry listed as a folder or a regular file (never a
    // link), with no status read; only where needsStatus() is false.
    std::optional<SearchResult> hitListed(const QString& path, bool isDirectory) const;

    // Case and accents folded away, for the "[cd]" comparisons.
    static QString folded(const QString& text);

private:
    bool nameMatches(const QString& name) const;
    bool typeMatches(const QString& name) const;
    bool isModifiedWithin(const struct stat& status) const;
    // ownSize none: a regular file whose size its open tells.
    bool textMatches(const QString& path, std::optional<qint64> ownSize) const;
    // The rows after the status ones.
    std::optional<SearchResult> hitByNameOrText(const QString& path, bool isDirectory,
                                                std::optional<qint64> ownSize) const;

    QString m_query;
    QString m_foldedQuery;
    QString m_lowerQuery;
    // Passes over, undecoded, ASCII text that cannot fold to an ASCII query.
    ContentPrefilter m_prefilter;
    bool m_foldName;
    bool m_contentSearch;
    QStringList m_foldedTypeEndings;
    std::optional<qint64> m_minFileSize;
    std::optional<qint64> m_maxFileSize;
    std::optional<QDateTime> m_modifiedAfter;
    std::optional<QDateTime> m_modifiedBefore;
};
