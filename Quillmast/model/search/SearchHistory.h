#pragma once

#include "Quillmast/model/search/SearchHistoryEntry.h"

#include <QObject>

#include <vector>

class UserDefaults;

// The searches that led somewhere, newest first, at most 50, kept as JSON
// bytes under "SearchHistory". Each instance reads the stored list once,
// when made, and every change writes the whole list. A stored list that
// does not decode is ignored until the next change replaces it. GUI thread.
class SearchHistory : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxEntries = 50;

    explicit SearchHistory(UserDefaults& defaults, QObject* parent = nullptr);

    const std::vector<SearchHistoryEntry>& entries() const { return m_entries; }

    // Replaces an entry of the same query and folder with a new one at the front.
    void addEntry(const QString& query, const QString& path, SearchMode mode, qint64 resultCount);
    void removeEntry(const SearchHistoryEntry& entry);
    void clearHistory();

Q_SIGNALS:
    void entriesChanged();

private:
    void loadHistory();
    void saveHistory();

    UserDefaults& m_defaults;
    std::vector<SearchHistoryEntry> m_entries;
};
