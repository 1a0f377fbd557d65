#pragma once

#include "Quillmast/model/columns/FileColumn.h"
#include "Quillmast/model/paneview/RenderedRows.h"
#include "TessalCore/core/FileItem.h"

#include <QAbstractTableModel>

#include <functional>

// The rows of a pane's list as last drawn: a copy of the pane model's rows,
// the columns built for them, and the cursor, selection and active-pane
// state the rows are painted with. It changes only when its view updates,
// so the table never sees a pane model half-way through a change.
class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        // bool: the row is the cursor row.
        CursorRole = Qt::UserRole + 1,
        // bool: the row is selected.
        SelectedRole,
        // bool: the row is a group header, drawn across the whole row.
        GroupHeaderRole,
    };

    // The text of one cell; isCursor for texts that start work for the cursor row.
    using CellText = std::function<QString(const FileItem& item, FileColumn column, bool isCursor)>;

    explicit FileTableModel(CellText cellText, QObject* parent = nullptr);

    // Replaces everything: a model reset.
    void reload(QList<FileItem> items, int cursor, QSet<int> selection);
    // Replaces the columns: a model reset.
    void setColumns(QList<FileColumn> columns);
    // Redraws only the rows whose cursor or selection look changed; answers them.
    QList<int> refreshRows(int cursor, QSet<int> selection);
    // Every row is painted for the active or the inactive pane.
    void setActivePane(bool isActivePane);
    bool isActivePane() const { return m_isActivePane; }
    // Redraws every cell, or one cell.
    void refreshAll();
    void refreshCell(int row, FileColumn column);

    const QList<FileItem>& items() const { return m_items; }
    const FileItem& item(int row) const { return m_items.at(row); }
    const QList<FileColumn>& columns() const { return m_columns; }
    FileColumn column(int section) const { return m_columns.at(section); }
    // The section that shows the column, or -1.
    int section(FileColumn column) const { return int(m_columns.indexOf(column)); }
    const RenderedRows& rendered() const { return m_rendered; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rowsChanged(int first, int last);

    CellText m_cellText;
    QList<FileItem> m_items;
    QList<FileColumn> m_columns;
    RenderedRows m_rendered;
    bool m_isActivePane = false;
};
