/*
 * Presents the folders read by a ColumnBrowserTree as a Qt item model with one column. The files
 * stay in the tree; the model records which folders' rows it has announced, in m_shown, and gives
 * each folder a number that its rows' indexes carry. fetchMore() shows a folder already read or
 * requests it, and the tree's signal then leads to childrenLoaded(), which inserts the rows. Data
 * in the tree stays invisible until its folder is in m_shown. After the tree is rebuilt, reset()
 * must run, since old indexes look up their items in the tree.
 */
#include "Quillmast/ui/paneview/ColumnBrowserModel.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/paneview/ColumnBrowserTree.h"
#include "Quillmast/ui/pane/ListIcons.h"

ColumnBrowserModel::ColumnBrowserModel(ColumnBrowserTree& tree, QObject* parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
    connect(&tree, &ColumnBrowserTree::childrenLoaded, this, &ColumnBrowserModel::childrenLoaded);
}

void ColumnBrowserModel::reset()
{
    // Numbering starts again at 0 afterwards, so indexes from before would name the wrong folders;
    // the model reset tells views to drop them.
    beginResetModel();
    m_shown.clear();
    m_folders.clear();
    m_folderIds.clear();
    endResetModel();
}

void ColumnBrowserModel::childrenLoaded(const QString& folder)
{
    const QList<FileItem>* children = m_tree.children(folder);
    if (m_shown.contains(folder) || !children)
        return;
    // A folder whose own row is not shown has no place in the tree yet.
    const QModelIndex parent = indexOf(folder);
    if (folder != ColumnBrowserTree::rootPath && !parent.isValid())
        return;
    // Qt has no way to announce an insertion of zero rows. Marking the folder as shown still
    // matters, as it stops canFetchMore() from asking for it again.
    if (children->isEmpty()) {
        m_shown.insert(folder);
        return;
    }
    beginInsertRows(parent, 0, int(children->size()) - 1);
    // rowCount() jumps from 0 to the full count at this insert, so it has to happen between begin
    // and end, as Qt requires.
    m_shown.insert(folder);
    endInsertRows();
}

quintptr ColumnBrowserModel::folderId(const QString& folder) const
{
    const auto found = m_folderIds.constFind(folder);
    if (found != m_folderIds.cend())
        return *found;
    // The number is the position in m_folders, so the third folder gets 2. Entries must not be
    // removed or moved while indexes carry their numbers.
    m_folders.push_back(folder);
    const quintptr id = m_folders.size() - 1;
    m_folderIds.insert(folder, id);
    return id;
}

QString ColumnBrowserModel::folderOf(const QModelIndex& parent) const
{
    return parent.isValid() ? item(parent).path() : ColumnBrowserTree::rootPath;
}

const FileItem& ColumnBrowserModel::item(const QModelIndex& index) const
{
    // Needs a valid index of this model whose folder the tree still holds. The reference points
    // into the tree's own list.
    return m_tree.children(m_folders.at(index.internalId()))->at(index.row());
}

QModelIndex ColumnBrowserModel::indexOf(const QString& path) const
{
    if (path == ColumnBrowserTree::rootPath || !path.startsWith(QLatin1Char('/')))
        return {};
    // "/usr/lib" gives "/usr", while "/usr" gives an empty string, which stands for the root.
    QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (folder.isEmpty())
        folder = ColumnBrowserTree::rootPath;
    const QList<FileItem>* children = m_tree.children(folder);
    if (!children || !m_shown.contains(folder))
        return {};
    for (int row = 0; row < children->size(); ++row) {
        if (children->at(row).path() == path)
            return createIndex(row, 0, folderId(folder));
    }
    return {};
}

QModelIndex ColumnBrowserModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, folderId(folderOf(parent)));
}

QModelIndex ColumnBrowserModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    // A row's parent is its folder's own row, looked up by path. For the root this gives the
    // invalid index, Qt's mark for top-level rows.
    return indexOf(m_folders.at(child.internalId()));
}

int ColumnBrowserModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0 || (parent.isValid() && !item(parent).isDirectory()))
        return 0;
    const QString folder = folderOf(parent);
    const QList<FileItem>* children = m_tree.children(folder);
    return children && m_shown.contains(folder) ? int(children->size()) : 0;
}

int ColumnBrowserModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool ColumnBrowserModel::hasChildren(const QModelIndex& parent) const
{
    // True for a folder even before it is read, or when it turns out empty, so a view can open it
    // and trigger the fetch.
    return !parent.isValid() || item(parent).isDirectory();
}

bool ColumnBrowserModel::canFetchMore(const QModelIndex& parent) const
{
    return hasChildren(parent) && !m_shown.contains(folderOf(parent));
}

void ColumnBrowserModel::fetchMore(const QModelIndex& parent)
{
    const QString folder = folderOf(parent);
    // The tree may have read the folder while its own row was not yet shown, in which case
    // childrenLoaded() passed it over; this call makes up for that.
    if (m_tree.children(folder))
        childrenLoaded(folder);
    else
        m_tree.request(folder);
}

QVariant ColumnBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const FileItem& file = item(index);
    switch (role) {
    case Qt::DisplayRole: return DisplayName::shown(file.name());
    case Qt::DecorationRole: return ListIcons::icon(file, QColor());
    case PathRole: return file.path();
    default: return {};
    }
}
