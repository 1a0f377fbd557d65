#pragma once

#include "TessalCore/core/FileItem.h"

#include <QHashFunctions>
#include <QUuid>

#include <optional>

// One hit of a Full Search. Results are one per path: equality and the
// hash look at the item's path alone, so a set merges the hits several
// sources give for one file.
class SearchResult
{
public:
    enum class SearchSource {
        // The index query.
        spotlight,
        // The application's own walk and the fd and rg tools on local folders.
        deep,
        // A file-system provider's walk: a remote pane or an archive.
        provider,
    };

    SearchResult(FileItem item, double score, std::optional<QString> context, std::optional<qint64> line,
                 std::optional<qint64> column, SearchSource source);

    const QUuid& id() const { return m_id; }
    const FileItem& item() const { return m_item; }
    double relevanceScore() const { return m_relevanceScore; }
    // The matching line of a content hit; none for a hit on the name.
    const std::optional<QString>& matchContext() const { return m_matchContext; }
    // 1-based.
    std::optional<qint64> matchLine() const { return m_matchLine; }
    // 1-based.
    std::optional<qint64> matchColumn() const { return m_matchColumn; }
    SearchSource source() const { return m_source; }

    static QString rawValue(SearchSource source);
    // Exactly "spotlight", "deep" or "provider".
    static std::optional<SearchSource> sourceFromRawValue(const QString& raw);

    bool operator==(const SearchResult& other) const { return m_item.path() == other.m_item.path(); }

private:
    QUuid m_id;
    FileItem m_item;
    double m_relevanceScore;
    std::optional<QString> m_matchContext;
    std::optional<qint64> m_matchLine;
    std::optional<qint64> m_matchColumn;
    SearchSource m_source;
};

inline size_t qHash(const SearchResult& result, size_t seed = 0)
{
    return qHash(result.item().path(), seed);
}
