#pragma once

#include "Quillmast/model/palette/FolderTreeIndex.h"
#include "Quillmast/model/palette/QuickOpenItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

template <typename T> class QFutureWatcher;

// The state of one Quick Open palette: every entry gathered when it opened,
// the entries the typed text leaves (ranked, then the folder-tree matches),
// the selected row and the folder-tree index, built on the I/O pool while
// the palette is open. Choosing an entry closes the palette and then
// reports it; a closed palette reports nothing more. GUI thread only.
class QuickOpenController : public QObject
{
    Q_OBJECT

public:
    // searchRoot: the local folder whose tree is indexed; none for no index.
    QuickOpenController(QList<QuickOpenItem> allItems, std::optional<QString> searchRoot,
                        QObject* parent = nullptr);
    ~QuickOpenController() override;

    const QList<QuickOpenItem>& allItems() const { return m_allItems; }
    const QList<QuickOpenItem>& filteredItems() const { return m_filteredItems; }
    const std::optional<QString>& searchRoot() const { return m_searchRoot; }
    const QString& searchText() const { return m_searchText; }
    // -1 when no row is selected.
    int selectedRow() const { return m_selectedRow; }
    // The selected entry's category, "No results" for an empty list.
    QString categoryText() const;
    bool isIndexReady() const { return m_indexReady; }
    bool isClosed() const { return m_closed; }

    // Filters again; the first row, if any, becomes the selected one.
    void setSearchText(const QString& text);
    // By -1 or +1; stops at the first and last rows.
    void moveSelection(int step);
    void selectRow(int row);
    // Closes and reports the selected entry; false, staying open, when no row is selected.
    bool chooseSelected();
    // Stops the index walk; nothing is reported.
    void close();

Q_SIGNALS:
    void filteredItemsChanged();
    void selectionChanged();
    void indexReady();
    void closed();
    void commandChosen(const QString& action);
    void pathChosen(const QString& path);
    void fileChosen(const FileItem& item);

private:
    void filter();
    void startTreeIndex();
    void onIndexBuilt();

    const QList<QuickOpenItem> m_allItems;
    const std::optional<QString> m_searchRoot;
    QList<QuickOpenItem> m_filteredItems;
    QString m_searchText;
    int m_selectedRow = -1;
    FolderTree m_treeIndex;
    bool m_indexReady = false;
    bool m_closed = false;
    std::shared_ptr<std::atomic<bool>> m_indexCancelled;
    QFutureWatcher<FolderTree>* m_indexWatcher = nullptr;
};
