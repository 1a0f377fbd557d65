#pragma once

#include "TessalCore/core/FileItem.h"

#include <QAbstractListModel>
#include <QSet>

// The rows of a pane as the icon grid shows them: a snapshot taken at each
// full reload, with the pane's selection, which tiles draw as highlighted
// whatever the grid's own selection holds.
class IconGridModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { ItemSelectedRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void reload(QList<FileItem> rows, QSet<int> selected);
    // Redraws the rows whose selection changed.
    void setSelected(const QSet<int>& selected);
    // Redraws the rows showing path.
    void refreshPath(const QString& path);

    const QList<FileItem>& items() const { return m_rows; }
    const FileItem& item(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refreshRow(int row);

    QList<FileItem> m_rows;
    QSet<int> m_selected;
};
