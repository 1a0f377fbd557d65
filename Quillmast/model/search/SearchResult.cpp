/*
 * Creates search hits and maps their source to a fixed text and back. The reverse lookup compares
 * the given text with rawValue for each source in kSources, so the spelling lives in one place.
 */
#include "Quillmast/model/search/SearchResult.h"

#include <array>

namespace {

// A new source must be added here too, or sourceFromRawValue will not find it.
constexpr std::array<SearchResult::SearchSource, 3> kSources{SearchResult::SearchSource::spotlight,
                                                             SearchResult::SearchSource::deep,
                                                             SearchResult::SearchSource::provider};

}  // namespace

// Each constructed hit gets its own id, so two hits on one path compare equal yet have different
// ids; a copy keeps the id.
SearchResult::SearchResult(FileItem item, double score, std::optional<QString> context,
                           std::optional<qint64> line, std::optional<qint64> column, SearchSource source)
    : m_id(QUuid::createUuid())
    , m_item(std::move(item))
    , m_relevanceScore(score)
    , m_matchContext(std::move(context))
    , m_matchLine(line)
    , m_matchColumn(column)
    , m_source(source)
{
}

QString SearchResult::rawValue(SearchSource source)
{
    switch (source) {
    case SearchSource::spotlight: return QStringLiteral("spotlight");
    case SearchSource::deep: return QStringLiteral("deep");
    case SearchSource::provider: return QStringLiteral("provider");
    }
    return {};
}

std::optional<SearchResult::SearchSource> SearchResult::sourceFromRawValue(const QString& raw)
{
    for (SearchSource source : kSources) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}
