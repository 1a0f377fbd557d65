/*
 * Presents the bookmark store to Qt's views without keeping a copy: rows, texts and icons are read
 * from the store by row number. A drag carries the row's index as text, and a drop decodes it, has
 * the store move that bookmark and then resets the model. No signals are sent for single rows, so
 * code that changes the store elsewhere has to call reload() afterwards.
 */
#include "Quillmast/ui/bookmarks/BookmarksListModel.h"

#include "Quillmast/model/bookmarks/BookmarkDropText.h"
#include "Quillmast/model/bookmarks/BookmarkIcons.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"

#include <QIcon>
#include <QMimeData>

namespace {

const QString kPlainText = QStringLiteral("text/plain");

QIcon iconOf(const Bookmark& bookmark)
{
    const QString themed = BookmarkIcons::themeIconName(bookmark.icon);
    if (!themed.isEmpty() && QIcon::hasThemeIcon(themed))
        return QIcon::fromTheme(themed);
    // Every bookmark is a folder; its own icon would cost a look at the disk.
    return QIcon::fromTheme(QStringLiteral("folder"));
}

}  // namespace

BookmarksListModel::BookmarksListModel(BookmarkManager& store, QObject* parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
}

void BookmarksListModel::reload()
{
    // There is no cache to refill: the reset alone makes attached views ask again, and it also
    // clears their selection.
    beginResetModel();
    endResetModel();
}

int BookmarksListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_store.bookmarks().size());
}

QVariant BookmarksListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the store's present size, because an index made before a removal
    // can point past the end.
    if (!index.isValid() || index.row() >= m_store.bookmarks().size())
        return {};
    const Bookmark& bookmark = m_store.bookmarks().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return role == Qt::DisplayRole ? bookmark.name : bookmark.path;
    case Qt::DecorationRole: return iconOf(bookmark);
    case shortcutTextRole:
        // A bookmark with shortcut 3 gives the command prefix followed by 3; one without gives an
        // empty string, for which the row delegate draws nothing.
        return bookmark.shortcut
            ? KeyboardShortcutFormatter::modifierPrefix(ModifierFlags::command) + *bookmark.shortcut
            : QString();
    case pathRole: return bookmark.path;
    default: return {};
    }
}

Qt::ItemFlags BookmarksListModel::flags(const QModelIndex& index) const
{
    // Dropping onto a row is refused; only the gaps between rows take a drop.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList BookmarksListModel::mimeTypes() const
{
    return {kPlainText};
}

QMimeData* BookmarksListModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(BookmarkDropText::fromRow(indexes.first().row()));
    return data;
}

Qt::DropActions BookmarksListModel::supportedDragActions() const
{
    // Copy, not move: the view must not remove the dragged row itself once
    // the store has moved it.
    return Qt::CopyAction;
}

Qt::DropActions BookmarksListModel::supportedDropActions() const
{
    // Both actions are accepted, and dropMimeData() ignores which one it gets: either way the
    // bookmark is moved.
    return Qt::CopyAction | Qt::MoveAction;
}

std::optional<int> BookmarksListModel::draggedRow(const QMimeData* data)
{
    if (!data || !data->hasText())
        return std::nullopt;
    return BookmarkDropText::rowFrom(data->text());
}

bool BookmarksListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                         const QModelIndex& parent) const
{
    return !parent.isValid() && draggedRow(data).has_value();
}

bool BookmarksListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Below the last row the view names no row: the end of the list.
    const int destination = row < 0 ? rowCount() : row;
    // The destination is a gap counted with the dragged row still in its place: between rows 2 and
    // 3 it is 3, and below the last of four rows it is 4.
    m_store.moveBookmark(*draggedRow(data), destination);
    reload();
    return true;
}
