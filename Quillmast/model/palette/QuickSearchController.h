#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TessalProvider;
template <typename T> class QFutureWatcher;

// The state of one Quick Search panel: the folder's items given when it
// opened, filtered by name as the user types, or the names found in the
// folder's whole subtree. The subtree search asks the pane's own provider,
// so a server pane's results come from its server and a local search never
// answers for a remote folder. Hidden names are left out; at most 5000
// results. A new query, choosing and closing stop a running search, whose
// results are then dropped. GUI thread only.
class QuickSearchController : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxResults = 5000;

    QuickSearchController(QList<FileItem> items, QString searchPath, std::shared_ptr<TessalProvider> provider,
                          QObject* parent = nullptr);
    ~QuickSearchController() override;

    const QList<FileItem>& filteredItems() const { return m_filteredItems; }
    const QString& searchPath() const { return m_searchPath; }
    // "12 items", "3 of 12 items", "5000+ matches in subfolders", "Searching subfolders…".
    const QString& statusText() const { return m_statusText; }
    bool isSearching() const { return m_search != nullptr; }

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
    void searchSubtree();
    void cancelSearch();
    void updateStatus();
    void showResults(QList<FileItem> items);

    const QList<FileItem> m_allItems;
    const QString m_searchPath;
    const std::shared_ptr<TessalProvider> m_provider;
    QList<FileItem> m_filteredItems;
    QString m_query;
    bool m_caseSensitive = false;
    bool m_searchSubfolders = false;
    QString m_statusText;
    bool m_closed = false;
    std::shared_ptr<SearchStream> m_stream;
    QFutureWatcher<QList<FileItem>>* m_search = nullptr;
};
