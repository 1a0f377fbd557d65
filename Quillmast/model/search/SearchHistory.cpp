/*
 * Keeps the recent searches in memory and mirrors them to the user defaults. The constructor loads
 * the stored list; after that each change edits the vector, emits entriesChanged and then saves,
 * so directly connected listeners run before the new list is stored. Nothing here reads the
 * defaults again, so with several instances the last one to save decides what is kept.
 */
#include "Quillmast/model/search/SearchHistory.h"

#include "Quillmast/model/search/StoredSearchJson.h"
#include "TessalCore/platform/UserDefaults.h"

#include <algorithm>

namespace {

const QString kUserDefaultsKey = QStringLiteral("SearchHistory");

// An accented letter can come composed, é as U+00E9, or decomposed, e plus U+0301; both count as
// the same text here.
bool sameText(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

}  // namespace

SearchHistory::SearchHistory(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    loadHistory();
}

void SearchHistory::addEntry(const QString& query, const QString& path, SearchMode mode, qint64 resultCount)
{
    std::erase_if(m_entries, [&](const SearchHistoryEntry& entry) {
        return sameText(entry.query, query) && sameText(entry.path, path);
    });
    Q_EMIT entriesChanged();
    m_entries.insert(m_entries.begin(), SearchHistoryEntry::make(query, path, mode, resultCount));
    Q_EMIT entriesChanged();
    // Adding a new search to 50 kept ones gives 51, and this cut drops the oldest at the end.
    if (qsizetype(m_entries.size()) > kMaxEntries) {
        m_entries.erase(m_entries.begin() + kMaxEntries, m_entries.end());
        Q_EMIT entriesChanged();
    }
    saveHistory();
}

void SearchHistory::removeEntry(const SearchHistoryEntry& entry)
{
    // Matches by id alone, so an unknown id removes nothing.
    std::erase_if(m_entries, [&](const SearchHistoryEntry& kept) { return kept.id == entry.id; });
    Q_EMIT entriesChanged();
    saveHistory();
}

void SearchHistory::clearHistory()
{
    m_entries.clear();
    Q_EMIT entriesChanged();
    saveHistory();
}

void SearchHistory::loadHistory()
{
    const std::optional<QByteArray> stored = m_defaults.data(kUserDefaultsKey);
    if (!stored)
        return;
    auto decoded = StoredSearchJson::decodeArray<SearchHistoryEntry>(*stored, &SearchHistoryEntry::fromJson);
    if (decoded)
        m_entries = std::move(*decoded);
}

void SearchHistory::saveHistory()
{
    m_defaults.set(kUserDefaultsKey, StoredSearchJson::encodeArray(m_entries));
}
