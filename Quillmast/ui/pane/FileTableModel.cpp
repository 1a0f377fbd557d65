/*
 * Serves a pane's rows to the table view and announces what has to be repainted. reload() and
 * setColumns() swap their data inside a model reset, while refreshRows() takes a new cursor and
 * selection and signals just the rows m_rendered reports. data() answers from that same
 * m_rendered, so cells show the state last handed over.
 */
#include "Quillmast/ui/pane/FileTableModel.h"

#include "Quillmast/model/alerts/DisplayName.h"

FileTableModel::FileTableModel(CellText cellText, QObject* parent)
    : QAbstractTableModel(parent)
    , m_cellText(std::move(cellText))
{
}

void FileTableModel::reload(QList<FileItem> items, int cursor, QSet<int> selection)
{
    beginResetModel();
    m_items = std::move(items);
    // Inside the reset, so that a view reading at its end finds cursor and selection matching the
    // new rows.
    m_rendered.drawn(cursor, std::move(selection));
    endResetModel();
}

void FileTableModel::setColumns(QList<FileColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

QList<int> FileTableModel::refreshRows(int cursor, QSet<int> selection)
{
    const QList<int> rows = m_rendered.redraw(cursor, std::move(selection), rowCount());
    // Neighbouring rows go out as one range.
    qsizetype start = 0;
    // Runs one past the end to send the last range: rows 2, 3, 4, 7 go out as 2 to 4 and 7 to 7.
    // An empty list sends nothing.
    for (qsizetype i = 1; i <= rows.size(); ++i) {
        if (i == rows.size() || rows.at(i) != rows.at(i - 1) + 1) {
            rowsChanged(rows.at(start), rows.at(i - 1));
            start = i;
        }
    }
    return rows;
}

void FileTableModel::setActivePane(bool isActivePane)
{
    m_isActivePane = isActivePane;
    refreshAll();
}

void FileTableModel::refreshAll()
{
    if (!m_items.isEmpty())
        rowsChanged(0, rowCount() - 1);
}

void FileTableModel::refreshCell(int row, FileColumn column)
{
    const int columnSection = section(column);
    if (row < 0 || row >= rowCount() || columnSection < 0)
        return;
    const QModelIndex cell = index(row, columnSection);
    Q_EMIT dataChanged(cell, cell);
}

void FileTableModel::rowsChanged(int first, int last)
{
    // Without columns the last index would be invalid.
    if (m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int FileTableModel::rowCount(const QModelIndex& parent) const
{
    // Items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const FileItem& row = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A group's title appears in the first column only, and m_cellText is not called for
        // header rows.
        if (row.isGroupHeader())
            return index.column() == 0 ? DisplayName::shown(row.groupTitle().value_or(QString())) : QString();
        return m_cellText(row, m_columns.at(index.column()), m_rendered.isCursor(index.row()));
    case CursorRole: return m_rendered.isCursor(index.row());
    case SelectedRole: return m_rendered.isSelected(index.row());
    case GroupHeaderRole: return row.isGroupHeader();
    default: return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return title(m_columns.at(section));
    return {};
}
