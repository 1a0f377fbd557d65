#pragma once

#include <QAbstractListModel>

class BookmarkManager;

// The rows of the bookmarks window: the store's list itself, read at each
// call, one row per bookmark. A row drags as its index in plain text, and a
// drop of such text between two rows moves that bookmark there; a drop onto
// a row, or of text that is no number, is refused.
class BookmarksListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { shortcutTextRole = Qt::UserRole + 1, pathRole };

    explicit BookmarksListModel(BookmarkManager& store, QObject* parent = nullptr);

    // Shows the store's list as it is now.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The row a dragged text names: a decimal number with an optional sign.
    static std::optional<int> draggedRow(const QMimeData* data);

private:
    BookmarkManager& m_store;
};
