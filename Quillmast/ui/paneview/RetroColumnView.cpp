/*
 * Works on a snapshot of the pane's rows, selection and cursor, and on a layout that turns row
 * numbers into cells. Keys and clicks change the pane's state first; a refresh then compares it
 * with the snapshot and repaints the cells that differ, or reloads when the number of rows has
 * changed. Painting takes rows, selection and cursor from the snapshot, so a change made to the
 * pane elsewhere shows once reload or refreshCursorAndSelection has run.
 */
#include "Quillmast/ui/paneview/RetroColumnView.h"

#include "Quillmast/model/pane/PaneNavigation.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/paneview/GridSelection.h"
#include "Quillmast/model/paneview/ListViewSettings.h"
#include "Quillmast/ui/pane/ListFonts.h"
#include "Quillmast/ui/paneview/RetroColumnCell.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QKeyEvent>
#include <QPainter>

using Move = RetroColumnLayout::Move;

RetroColumnView::RetroColumnView(PaneRowState& rows, PaneNavigation& navigation, const ThemeManager& themes,
                                 const UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_paneRows(rows)
    , m_navigation(navigation)
    , m_themes(themes)
    , m_defaults(defaults)
{
    setFocusPolicy(Qt::StrongFocus);
    applyTheme(*themes.currentTheme());
}

void RetroColumnView::applyTheme(const Theme& theme)
{
    // In DOS resolution a theme's row height of 32 gives cells 32 high, and one of 16 is raised to
    // 20; otherwise cells are 20 by 200 whatever the theme says.
    const bool doubled = theme.supportsRetroEffects() && ThemeManager::dosResolutionActive();
    m_layout.itemHeight = doubled ? std::max(theme.rowHeight(), 20.0) : 20;
    m_layout.columnWidth = doubled ? 400 : 200;
    reload();
}

void RetroColumnView::reload()
{
    m_rows = m_paneRows.filteredItems();
    m_selected = m_paneRows.selectedIndices();
    m_cursor = m_paneRows.cursorIndex();
    // The height goes in before contentSize is asked, as it decides how many rows a column holds
    // and so how wide the content is. The offset is then cut back: with 1000 pixels of content in
    // a view 600 wide, 600 becomes 400. Content narrower than the view gives 0.
    m_layout.viewHeight = height();
    m_layout.scrollOffsetX = std::min(
        m_layout.scrollOffsetX, std::max(0.0, m_layout.contentSize(int(m_rows.size())).width() - width()));
    scrollToCursor();
    // Needed even after scrollToCursor, which repaints only when the offset moves.
    update();
}

void RetroColumnView::refreshCursorAndSelection()
{
    // Only the counts are compared, so different rows in the same number need a call to reload.
    if (m_rows.size() != m_paneRows.filteredItems().size()) {
        reload();
        return;
    }
    const QSet<int>& selected = m_paneRows.selectedIndices();
    // Rows in just one of the two sets: with {2, 3} before and {3, 4} now, 2 and 4. A cursor going
    // from 4 to 5 makes it {2, 4, 5}. The snapshot may be overwritten only after this.
    QSet<int> changed = (selected - m_selected) + (m_selected - selected);
    if (m_cursor != m_paneRows.cursorIndex())
        changed += {m_cursor, m_paneRows.cursorIndex()};
    m_selected = selected;
    m_cursor = m_paneRows.cursorIndex();
    // These cells are found with the old offset; if scrollToCursor then moves it, the whole view
    // is repainted anyway.
    for (const int row : std::as_const(changed))
        updateCell(row);
    scrollToCursor();
}

void RetroColumnView::updateCell(int row)
{
    // A cursor of -1 has no cell. Aligning rounds outward, so fractional edges are repainted too.
    if (row >= 0 && row < m_rows.size())
        update(m_layout.frame(row).toAlignedRect());
}

void RetroColumnView::scrollToCursor()
{
    const double offset = m_layout.offsetShowing(m_cursor, int(m_rows.size()), width());
    if (offset == m_layout.scrollOffsetX)
        return;
    m_layout.scrollOffsetX = offset;
    update();
}

void RetroColumnView::moveCursor(Move move)
{
    const std::optional<int> target = m_layout.moveTarget(move, m_paneRows.cursorIndex(), int(m_rows.size()));
    if (!target)
        return;
    m_paneRows.setCursorIndex(*target);
    refreshCursorAndSelection();
}

void RetroColumnView::toggleAndMove(Move move)
{
    // The toggle comes before the move, as afterwards the cursor index would name another row.
    const int cursor = m_paneRows.cursorIndex();
    if (cursor >= 0 && cursor < m_rows.size())
        m_paneRows.toggleSelection(cursor);
    moveCursor(move);
}

QFont RetroColumnView::cellFont() const
{
    const ListViewSettings settings(m_defaults);
    return ListFonts(*m_themes.currentTheme(), settings).listFont();
}

void RetroColumnView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    const QFont font = cellFont();
    const int rows = int(m_rows.size());
    const int perColumn = m_layout.rowsPerColumn();
    const QRect dirty = event->rect();
    // The dirty area is in view coordinates, so the offset is added to find its columns. With
    // columns 200 wide, an offset of 400 and a dirty span from 50 to 249, these are columns 2 and
    // 3; at 10 rows a column, rows 20 to 39. The loop then skips cells above or below the area.
    const int firstColumn = std::max(0, int((dirty.left() + m_layout.scrollOffsetX) / m_layout.columnWidth));
    const int lastColumn = int((dirty.right() + m_layout.scrollOffsetX) / m_layout.columnWidth);
    for (int row = firstColumn * perColumn; row < std::min(rows, (lastColumn + 1) * perColumn); ++row) {
        const QRectF cell = m_layout.frame(row);
        if (cell.intersects(dirty))
            RetroColumnCell::paint(painter, cell, m_rows.at(row), *theme, font, m_selected.contains(row),
                                   row == m_cursor);
    }
}

void RetroColumnView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reload();
}

void RetroColumnView::mousePressEvent(QMouseEvent* event)
{
    if (m_announceClick)
        m_announceClick();
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        GridSelection::click(m_paneRows, m_layout.indexAt(event->position(), int(m_rows.size())),
                             event->modifiers());
    refreshCursorAndSelection();
}

void RetroColumnView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = m_layout.indexAt(event->position(), int(m_rows.size()));
    // The index was found with the snapshot's count; the pane's list may be shorter by now.
    if (row >= 0 && row < m_paneRows.filteredItems().size())
        Q_EMIT openRequested(m_paneRows.filteredItems().at(row));
}

// Tab goes to the window, which switches the active pane.
bool RetroColumnView::focusNextPrevChild(bool)
{
    return false;
}

void RetroColumnView::keyPressEvent(QKeyEvent* event)
{
    // Qt hands over key events already accepted; ignoring one passes it on to the parent widget.
    if (!handleKey(*event))
        event->ignore();
}

bool RetroColumnView::handleKey(const QKeyEvent& event)
{
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const int cursor = m_paneRows.cursorIndex();
    // Chords with letters belong to the menus, as their key equivalents come first.
    const bool letterChord = (ctrl || (event.modifiers() & Qt::AltModifier)) && event.key() >= Qt::Key_A
        && event.key() <= Qt::Key_Z && !(ctrl && event.key() == Qt::Key_H);
    // Ctrl+L and Alt+H leave here, before the switch could read them as plain L and H. Ctrl+H goes
    // on and calls goUp.
    if (letterChord)
        return false;
    switch (event.key()) {
    case Qt::Key_Left: moveCursor(Move::left); return true;
    case Qt::Key_Right:
    case Qt::Key_L: moveCursor(Move::right); return true;
    case Qt::Key_Up:
    case Qt::Key_K: shift ? toggleAndMove(Move::up) : moveCursor(Move::up); return true;
    case Qt::Key_Down:
    case Qt::Key_J: shift ? toggleAndMove(Move::down) : moveCursor(Move::down); return true;
    case Qt::Key_H:
        if (ctrl)
            m_navigation.goUp();
        else
            moveCursor(Move::left);
        return true;
    case Qt::Key_G:
        // Without Shift the key is taken and does nothing.
        if (shift)
            moveCursor(Move::last);
        return true;
    case Qt::Key_Home: moveCursor(Move::first); return true;
    case Qt::Key_End: moveCursor(Move::last); return true;
    case Qt::Key_PageUp: moveCursor(Move::pageUp); return true;
    case Qt::Key_PageDown: moveCursor(Move::pageDown); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (cursor >= 0 && cursor < m_paneRows.filteredItems().size())
            Q_EMIT openRequested(m_paneRows.filteredItems().at(cursor));
        return true;
    case Qt::Key_Backspace: m_navigation.goUp(); return true;
    case Qt::Key_Space:
        if (ctrl)
            return false;
        toggleAndMove(Move::down);
        return true;
    case Qt::Key_Insert: toggleAndMove(Move::down); return true;
    case Qt::Key_Slash: Q_EMIT quickFilterRequested(); return true;
    case Qt::Key_Escape: m_paneRows.deselectAll(); return true;
    default: return false;
    }
}
