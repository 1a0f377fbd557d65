#pragma once

#include <QAbstractItemModel>
#include <QSet>

#include <deque>

class ColumnBrowserTree;
class FileItem;

// The local folder tree from "/" as the column browser asks for it: a
// folder's rows appear once the tree has read it, which the browser starts
// by opening the folder's column.
class ColumnBrowserModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role { PathRole = Qt::UserRole + 1 };

    explicit ColumnBrowserModel(ColumnBrowserTree& tree, QObject* parent = nullptr);

    // Forgets every row after the tree was rebuilt.
    void reset();
    // The row of the item at path, once its folder is read; invalid for "/".
    QModelIndex indexOf(const QString& path) const;
    const FileItem& item(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void childrenLoaded(const QString& folder);
    // The folder whose children parent's rows are; "/" for the invalid index.
    QString folderOf(const QModelIndex& parent) const;
    // Each folder's rows carry the folder's number; the numbers stay until a reset.
    quintptr folderId(const QString& folder) const;

    ColumnBrowserTree& m_tree;
    QSet<QString> m_shown;
    mutable std::deque<QString> m_folders;
    mutable QHash<QString, quintptr> m_folderIds;
};
