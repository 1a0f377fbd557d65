/*
 * Carries selection both ways between the pane and the table. mirror() copies the pane's state
 * into the table's selection model, and listSelectionDidChange() turns changes from elsewhere into
 * rowsSelected. m_isMirroring tells the two apart, and the remembered cursor and selection let
 * mirror() return early when nothing changed.
 */
#include "Quillmast/ui/pane/ListSelectionMirror.h"

#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "TessalCore/core/FileItem.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QScopedValueRollback>

namespace {

// Consecutive rows as one range each, so a large selection stays small.
QItemSelection wholeRows(const QAbstractItemModel& model, const QSet<int>& rows)
{
    // A set has no order, so the rows are sorted before neighbours are joined: 2, 3, 4 and 7
    // become the ranges 2 to 4 and 7 to 7.
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    for (qsizetype first = 0, last = 0; first < sorted.size(); first = ++last) {
        while (last + 1 < sorted.size() && sorted.at(last + 1) == sorted.at(last) + 1)
            ++last;
        selection.select(model.index(sorted.at(first), 0), model.index(sorted.at(last), lastColumn));
    }
    return selection;
}

}  // namespace

ListSelectionMirror::ListSelectionMirror(PaneRowState& pane, FileTableView& list, QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_list(list)
{
    // setModel() gives a view a new selection model, which this connection would not follow, so
    // the list needs its model before this object is made.
    connect(m_list.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListSelectionMirror::listSelectionDidChange);
}

void ListSelectionMirror::mirror()
{
    const int cursor = m_pane.cursorIndex();
    const QSet<int>& selection = m_pane.selectedIndices();
    QItemSelectionModel& listSelection = *m_list.selectionModel();
    // A table that lost its selection is filled again even if the pane's state is the same.
    if (cursor == m_mirroredCursor && selection == m_mirroredSelection && listSelection.hasSelection())
        return;
    // Compared before the remembered cursor is overwritten. After invalidate() a valid cursor
    // counts as moved and is announced again.
    const bool cursorMoved = cursor != m_mirroredCursor;
    m_mirroredCursor = cursor;
    m_mirroredSelection = selection;

    const QList<FileItem>& rows = m_pane.filteredItems();
    // The pane's items and the table's model can differ in length, so a row must exist in both.
    const int rowCount = std::min(int(rows.size()), m_list.model()->rowCount());
    const auto selectable = [&](int row) {
        return row >= 0 && row < rowCount && !rows.at(row).isParentDirectoryEntry()
            && !rows.at(row).isGroupHeader();
    };
    QSet<int> target;
    for (const int row : selection) {
        if (selectable(row))
            target.insert(row);
    }
    // The cursor stands in only when the pane's own selection is empty, not when the filter above
    // removed everything from it.
    if (selection.isEmpty() && selectable(cursor))
        target.insert(cursor);

    QSet<int> shown;
    // selectedRows() reports only rows selected in all columns, which is why wholeRows() reaches
    // to the last one.
    for (const QModelIndex& index : listSelection.selectedRows())
        shown.insert(index.row());
    if (shown != target) {
        // select() emits selectionChanged before it returns; without the flag this copy would come
        // back as a client's choice.
        const QScopedValueRollback mirroring(m_isMirroring, true);
        listSelection.select(wholeRows(*m_list.model(), target), QItemSelectionModel::ClearAndSelect);
        QAccessibleEvent changed(&m_list, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&changed);
    }
    if (cursorMoved)
        announceCursor();
}

// A screen reader follows the cursor row while the list has the keyboard.
void ListSelectionMirror::announceCursor()
{
    const int cursor = m_pane.cursorIndex();
    if (!m_list.hasFocus() || cursor < 0 || cursor >= m_list.model()->rowCount())
        return;
    // Any of these interfaces can be null, and then there is no cell to name as the focused child.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&m_list);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(cursor, 0) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(&m_list, QAccessible::Focus);
    focus.setChild(list->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

void ListSelectionMirror::listSelectionDidChange()
{
    if (m_isMirroring)
        return;
    const QList<FileItem>& items = m_pane.filteredItems();
    QList<int> rows;
    for (const QModelIndex& index : m_list.selectionModel()->selectedRows()) {
        const int row = index.row();
        if (row < items.size() && !items.at(row).isGroupHeader())
            rows.append(row);
    }
    // A cleared selection is not passed on, so the pane keeps its own.
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    Q_EMIT rowsSelected(rows);
}
