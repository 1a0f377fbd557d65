#pragma once

#include <QTableWidget>

#include <optional>

class QMimeData;

// The Activity window's list, one row per operation. A row dragged within
// the list drops between two rows, never onto one; the list says which row
// moved where and leaves the moving to the window.
class ActivityTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit ActivityTable(QWidget* parent = nullptr);

    // What a drag of the row carries.
    QMimeData* dragData(int row) const;
    // The row a drop at point (viewport coordinates) would land before, the
    // row count below the last row; none over the middle of a row.
    std::optional<int> dropRowAt(const QPoint& point) const;

Q_SIGNALS:
    // A row of this list was dropped before dropRow, counted before the move.
    void rowDropped(int sourceRow, int dropRow);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The dragged row, when the data is a row of this very list.
    std::optional<int> sourceRowOf(const QMimeData* data) const;
    // Where the drop would land; none when it would be refused.
    std::optional<int> proposalFor(const QDropEvent& event) const;
    void showGap(std::optional<int> row);

    // The row the hovering drag would land before, marked between the rows.
    std::optional<int> m_gap;
};
