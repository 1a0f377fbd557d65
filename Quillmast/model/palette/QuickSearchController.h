#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class TessalProvider;
template <typename T> class QFutureWatcher;

// The state of one Quick Search panel: the folder's items given when it
// opened, filtered by name as the user types, or the names found in the
// folder's whole subtree. The subtree search asks the pane's own provider,
// so a server pane's results come from its server and a local search never
// answers for a remote folder. Hidden names are left out; at most 5000
// results. A new query, choosing and closing stop a running search, whose
// results are then dropped. From 2,000 items a worker filters the folder,
// a newer query replacing the filter under way; the results name rows of
// the snapshot, which is never copied. GUI thread only.
class QuickSearchController : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxResults = 5000;
    // From this many items a worker filters the folder: a pass over them can hold the window.
    static constexpr int workerThreshold = 2000;

    QuickSearchController(QList<FileItem> items, QString searchPath, std::shared_ptr<TessalProvider> provider,
                          QObject* parent = nullptr);
    ~QuickSearchController() override;

    // The results shown: folder items that match, or what the subtree search found.
    int resultCount() const;
    const FileItem& resultAt(int row) const;
    const QString& searchPath() const { return m_searchPath; }
    // "12 items", "3 of 12 items", "5000+ matches in subfolders", "Searching subfolders…".
    const QString& statusText() const { return m_statusText; }
    bool isSearching() const { return m_search != nullptr; }
    // A worker is filtering the folder.
    bool isFiltering() const { return m_filter != nullptr; }

    // Each change filters again.
    void setQuery(const QString& query);
    void setCaseSensitive(bool caseSensitive);
    void setSearchSubfolders(bool searchSubfolders);

    // Reports the row's item and closes; false for a row outside the results.
    bool choose(int row);
    void close();

Q_SIGNALS:
    void resultsChanged();
    void resultChosen(const FileItem& item);
    void closed();

private:
    class SearchStream;

    void filter();
    void filterFolder(Qt::CaseSensitivity sensitivity);
    void searchSubtree();
    void cancelSearch();
    void cancelFilter();
    void updateStatus();
    void showMatches(QList<int> rows);
    void showFound(QList<FileItem> items);

    const QList<FileItem> m_allItems;
    const QString m_searchPath;
    const std::shared_ptr<TessalProvider> m_provider;
    // Rows of m_allItems, unless the subtree's results are shown.
    QList<int> m_matches;
    QList<FileItem> m_found;
    bool m_showsFound = false;
    QString m_query;
    bool m_caseSensitive = false;
    bool m_searchSubfolders = false;
    QString m_statusText;
    bool m_closed = false;
    std::shared_ptr<SearchStream> m_stream;
    QFutureWatcher<QList<FileItem>>* m_search = nullptr;
    // The filter under way and its stop flag, which the worker reads.
    QFutureWatcher<QList<int>>* m_filter = nullptr;
    std::shared_ptr<std::atomic_bool> m_filterStopped;
};
