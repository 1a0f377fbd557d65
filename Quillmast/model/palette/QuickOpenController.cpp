/*
 * Holds the state of one open palette: the search text, the rows it yields, the selected row and
 * the folder tree built in the background. Each change of text filters anew, and so does the
 * arrival of the tree if there is a query. A choice closes the palette first and is then reported
 * by a signal that depends on the row's type.
 */
#include "Quillmast/model/palette/QuickOpenController.h"

#include "Quillmast/model/palette/QuickOpenRanking.h"
#include "TessalCore/runtime/IoPool.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

QuickOpenController::QuickOpenController(QList<QuickOpenItem> allItems, std::optional<QString> searchRoot,
                                         QObject* parent)
    : QObject(parent)
    , m_allItems(std::move(allItems))
    , m_searchRoot(std::move(searchRoot))
{
    // Gives the first rows at once; the tree is still empty then and joins when its walk ends.
    filter();
    startTreeIndex();
}

QuickOpenController::~QuickOpenController()
{
    if (m_indexCancelled)
        m_indexCancelled->store(true);
}

QString QuickOpenController::categoryText() const
{
    if (m_filteredItems.isEmpty())
        return QStringLiteral("No results");
    return m_selectedRow >= 0 && m_selectedRow < m_filteredItems.size()
        ? m_filteredItems[m_selectedRow].category
        : QString();
}

void QuickOpenController::setSearchText(const QString& text)
{
    m_searchText = text;
    filter();
}

// Tree matches follow the ranked items in their own order, and only for a query that is not empty.
// The selection goes back to the first row, or to -1 when there is none.
void QuickOpenController::filter()
{
    const QString query = QuickOpenRanking::normalizedQuery(m_searchText);
    m_filteredItems = QuickOpenRanking::rank(m_allItems, query);
    if (!query.isEmpty())
        m_filteredItems += FolderTreeIndex::matches(m_treeIndex, query);
    m_selectedRow = m_filteredItems.isEmpty() ? -1 : 0;
    Q_EMIT filteredItemsChanged();
    Q_EMIT selectionChanged();
}

void QuickOpenController::moveSelection(int step)
{
    if (m_filteredItems.isEmpty())
        return;
    // Stops at both ends without wrapping: from row 3 of 5, a step of 10 selects row 4.
    selectRow(std::max(0, std::min(int(m_filteredItems.size()) - 1, m_selectedRow + step)));
}

void QuickOpenController::selectRow(int row)
{
    if (row < 0 || row >= m_filteredItems.size() || row == m_selectedRow)
        return;
    m_selectedRow = row;
    Q_EMIT selectionChanged();
}

bool QuickOpenController::chooseSelected()
{
    if (m_closed || m_selectedRow < 0 || m_selectedRow >= m_filteredItems.size())
        return false;
    // Copied because close() emits closed(), and a slot may change the rows. Such a slot must not
    // delete the palette directly, since another signal is emitted after it.
    const QuickOpenItem chosen = m_filteredItems[m_selectedRow];
    close();
    switch (chosen.type) {
    case QuickOpenItem::Type::command: Q_EMIT commandChosen(chosen.action); break;
    case QuickOpenItem::Type::bookmark:
    case QuickOpenItem::Type::recentFolder: Q_EMIT pathChosen(chosen.path); break;
    case QuickOpenItem::Type::file: Q_EMIT fileChosen(chosen.item); break;
    }
    return true;
}

void QuickOpenController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_indexCancelled)
        m_indexCancelled->store(true);
    Q_EMIT closed();
}

// The walk gets its own copies; a palette that goes meanwhile only sets the flag.
void QuickOpenController::startTreeIndex()
{
    // Without a root the flag stays null, which is why close() and the destructor test it.
    if (!m_searchRoot)
        return;
    m_indexCancelled = std::make_shared<std::atomic<bool>>(false);
    m_indexWatcher = new QFutureWatcher<FolderTree>(this);
    // Connected before setFuture, so that a walk that ends quickly is not missed.
    connect(m_indexWatcher, &QFutureWatcherBase::finished, this, &QuickOpenController::onIndexBuilt);
    m_indexWatcher->setFuture(
        QtConcurrent::run(ioPool(), [root = *m_searchRoot, cancelled = m_indexCancelled] {
            return FolderTree(FolderTreeIndex::build(root, FolderTreeIndex::entryLimit, *cancelled));
        }));
}

void QuickOpenController::onIndexBuilt()
{
    // A cancelled walk still finishes, with a partial tree, which is dropped here.
    if (m_indexCancelled->load())
        return;
    m_treeIndex = m_indexWatcher->result();
    m_indexReady = true;
    // An empty query shows no tree entries, so filtering again would only throw the selection back
    // to the first row.
    if (!QuickOpenRanking::normalizedQuery(m_searchText).isEmpty())
        filter();
    Q_EMIT indexReady();
}
