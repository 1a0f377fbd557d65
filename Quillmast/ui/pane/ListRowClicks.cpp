/*
 * Translates the table's mouse signals into changes of PaneRowState and steps of PaneNavigation.
 * click() and plainClick() record the row and time of a first click, which doubleClick() later
 * checks before it asks for the row to be opened. Changes of cursor or selection are announced
 * through cursorOrSelectionChanged, after the state has been updated.
 */
#include "Quillmast/ui/pane/ListRowClicks.h"

#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/paneview/RightButtonSelection.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QApplication>

ListRowClicks::ListRowClicks(PaneRowState& rows, PaneNavigation& navigation, FileTableView& list,
                             const UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_rows(rows)
    , m_navigation(navigation)
    , m_rightSelection(std::make_unique<RightButtonSelection>(rows))
{
    list.setMultiRowSelectionTest([this](int row) {
        return m_rows.selectedIndices().size() > 1 && m_rows.selectedIndices().contains(row);
    });
    connect(&list, &FileTableView::rowClicked, this, &ListRowClicks::click);
    connect(&list, &FileTableView::plainRowClicked, this, &ListRowClicks::plainClick);
    connect(&list, &FileTableView::rowDoubleClicked, this, &ListRowClicks::doubleClick);
    // The setting is read whenever the list asks, so a change takes effect at once; unset means
    // off. The list gets a plain pointer, and ownership stays here.
    list.setRightButtonSelection(m_rightSelection.get(), [&defaults] {
        return defaults.boolValue(RightButtonSelection::settingKey).value_or(false);
    });
    connect(&list, &FileTableView::rightButtonSelectionChanged, this,
            &ListRowClicks::cursorOrSelectionChanged);
    connect(&list, &FileTableView::historyButtonPressed, this, [this](bool back) {
        if (back)
            m_navigation.goBack();
        else
            m_navigation.goForward();
    });
}

// Defined here because the header only forward declares RightButtonSelection, and unique_ptr needs
// the full type to delete it.
ListRowClicks::~ListRowClicks() = default;

void ListRowClicks::click(int row, Qt::KeyboardModifiers modifiers, quint64 time)
{
    // Recorded before the early return, so a click on empty space forgets the earlier row and a
    // following double click opens nothing.
    m_lastFirstClick = row >= 0 ? std::optional<FirstClick>(FirstClick{row, time}) : std::nullopt;
    if (row < 0 || isGroupHeaderRow(row))
        return;
    // The range starts at the old cursor, so the cursor may move only afterwards: with it on 3,
    // Shift and a click on 7 select from 3 to 7. Shift wins when Ctrl is held too.
    if (modifiers & Qt::ShiftModifier)
        m_rows.selectRange(m_rows.cursorIndex(), row);
    else if (modifiers & Qt::ControlModifier)
        m_rows.toggleSelection(row);
    else
        selectOnly(row);
    m_rows.setCursorIndex(row);
    Q_EMIT cursorOrSelectionChanged();
}

// The release of a plain press inside a selection of several rows.
void ListRowClicks::plainClick(int row, quint64 time)
{
    m_lastFirstClick = FirstClick{row, time};
    selectAsClicked(row);
}

void ListRowClicks::doubleClick(int row, quint64 time)
{
    const QList<FileItem>& rows = m_rows.filteredItems();
    if (row < 0 || row >= rows.size() || isGroupHeaderRow(row))
        return;
    // A list that scrolled or reloaded between the clicks opens nothing.
    if (!m_lastFirstClick || m_lastFirstClick->row != row)
        return;
    // With an interval of 400 ms, up to 700 ms are accepted. The times are unsigned, so a time
    // before the first click wraps to a huge difference and is refused.
    if (time - m_lastFirstClick->time > quint64(QApplication::doubleClickInterval() + 300))
        return;
    Q_EMIT openRequested(rows.at(row));
}

void ListRowClicks::selectRows(const QList<int>& rows)
{
    if (rows.size() == 1) {
        selectAsClicked(rows.first());
        return;
    }
    // Needs at least one row, and rows within filteredItems(), as neither is checked here.
    const QList<FileItem>& items = m_rows.filteredItems();
    QSet<int> selection;
    for (const int row : rows) {
        // The parent entry can hold the cursor but not be selected: rows 0, 1 and 2 with the
        // parent at 0 select 1 and 2 and put the cursor on 0.
        if (!items.at(row).isParentDirectoryEntry())
            selection.insert(row);
    }
    m_rows.setSelectedIndices(std::move(selection));
    m_rows.setCursorIndex(rows.first());
    Q_EMIT cursorOrSelectionChanged();
}

void ListRowClicks::selectAsClicked(int row)
{
    if (isGroupHeaderRow(row))
        return;
    selectOnly(row);
    m_rows.setCursorIndex(row);
    Q_EMIT cursorOrSelectionChanged();
}

void ListRowClicks::selectOnly(int row)
{
    // The parent entry or a row out of range clears the selection, leaving the cursor alone to
    // mark the place.
    const QList<FileItem>& rows = m_rows.filteredItems();
    if (row >= 0 && row < rows.size() && !rows.at(row).isParentDirectoryEntry())
        m_rows.setSelectedIndices({row});
    else
        m_rows.setSelectedIndices({});
}

bool ListRowClicks::isGroupHeaderRow(int row) const
{
    const QList<FileItem>& rows = m_rows.filteredItems();
    return row >= 0 && row < rows.size() && rows.at(row).isGroupHeader();
}
