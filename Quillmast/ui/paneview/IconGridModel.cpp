/*
 * Feeds the icon grid from its own list of rows: reload swaps the whole list under a model reset,
 * while setSelected and refreshPath report single rows through refreshRow.
 */
#include "Quillmast/ui/paneview/IconGridModel.h"

#include "Quillmast/model/columns/ListCellText.h"

void IconGridModel::reload(QList<FileItem> rows, QSet<int> selected)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_selected = std::move(selected);
    endResetModel();
}

void IconGridModel::setSelected(const QSet<int>& selected)
{
    // Rows in exactly one of the two sets: going from {1, 2} to {2, 5} refreshes 1 and 5 and
    // leaves 2 alone.
    const QSet<int> changed = (selected - m_selected) + (m_selected - selected);
    m_selected = selected;
    for (const int row : changed)
        refreshRow(row);
}

void IconGridModel::refreshPath(const QString& path)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).path() == path)
            refreshRow(row);
    }
}

void IconGridModel::refreshRow(int row)
{
    // Selected indices are stored unchecked, so one past the rows is dropped here.
    if (row >= 0 && row < m_rows.size())
        Q_EMIT dataChanged(index(row), index(row));
}

int IconGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant IconGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return ListCellText::displayName(m_rows.at(index.row()));
    case ItemSelectedRole: return m_selected.contains(index.row());
    default: return {};
    }
}
