/*
 * Shows a pane's rows as Qt icon tiles while the pane stays in charge of cursor and selection. A
 * mouse change runs through Qt's selection model first, gridSelectionChanged passes the difference
 * to the pane, and the release writes the pane's result back through syncSelection. Arrow keys
 * bypass Qt's own navigation and move the pane's cursor directly. While m_syncing is set, changes
 * come from the pane and are not sent back to it.
 */
#include "Quillmast/ui/paneview/IconCollectionView.h"

#include "Quillmast/model/pane/PaneRowState.h"
#include "Quillmast/model/paneview/GridSelection.h"
#include "Quillmast/model/paneview/IconGridLayout.h"
#include "Quillmast/ui/paneview/FileIconCell.h"
#include "Quillmast/ui/paneview/IconGridModel.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <optional>

namespace {

// Indexes arrive range by range, so ranges 7-8 and 2-3 are sorted into 2, 3, 7, 8.
QList<int> rowsOf(const QItemSelection& selection)
{
    QList<int> rows;
    for (const QModelIndex& index : selection.indexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A plain or shifted arrow; with any other modifier it is a chord for the dispatcher.
std::optional<IconGridLayout::Move> arrowMove(const QKeyEvent& event)
{
    using Move = IconGridLayout::Move;
    // Keypad arrows carry KeypadModifier and still count; Ctrl+Up leaves a bit set and gives no
    // move.
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Up: return Move::up;
    case Qt::Key_Down: return Move::down;
    case Qt::Key_Left: return Move::left;
    case Qt::Key_Right: return Move::right;
    default: return std::nullopt;
    }
}

}  // namespace

IconCollectionView::IconCollectionView(PaneRowState& pane, ThumbnailCache& thumbnails,
                                       const ThemeManager& themes, const UserDefaults& defaults,
                                       QWidget* parent)
    : QListView(parent)
    , m_pane(pane)
    , m_themes(themes)
    , m_model(new IconGridModel(this))
    , m_cell(new FileIconCell(thumbnails, themes, defaults, this))
{
    setViewMode(QListView::IconMode);
    // Icon mode would otherwise let tiles be dragged about; fixed tiles keep row order, which the
    // arrow keys count on.
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(IconGridLayout::spacing);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setModel(m_model);
    setItemDelegate(m_cell);
    // Connected after setModel, which gives the view a new selection model; an earlier connection
    // would miss it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &IconCollectionView::gridSelectionChanged);
    connect(m_cell, &FileIconCell::thumbnailArrived, m_model, &IconGridModel::refreshPath);
}

void IconCollectionView::reload()
{
    // syncSelection restores the flag to true, not false, so the guard holds until reload returns.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    m_model->reload(m_pane.filteredItems(), m_pane.selectedIndices());
    syncSelection();
}

void IconCollectionView::syncSelection()
{
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    m_model->setSelected(m_pane.selectedIndices());
    QItemSelection selection;
    for (const int row : m_pane.selectedIndices()) {
        // The model is a snapshot, so the pane's indices are checked against its row count.
        if (row >= 0 && row < m_model->rowCount())
            selection.select(m_model->index(row), m_model->index(row));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int cursor = m_pane.cursorIndex();
    if (cursor >= 0 && cursor < m_model->rowCount()) {
        // NoUpdate moves the current index without disturbing the selection just set.
        selectionModel()->setCurrentIndex(m_model->index(cursor), QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(cursor));
    }
}

// Receives only differences: a click that moves the selection from row 2 to row 5 passes 5 as
// selected and 2 as deselected.
void IconCollectionView::gridSelectionChanged(const QItemSelection& selected,
                                              const QItemSelection& deselected)
{
    if (m_syncing)
        return;
    GridSelection::apply(m_pane, rowsOf(selected), rowsOf(deselected));
}

void IconCollectionView::mousePressEvent(QMouseEvent* event)
{
    if (m_announceClick)
        m_announceClick();
    // The context menu sets the selection it acts on; the grid would also
    // select the parent entry's tile.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QListView::mousePressEvent(event);
}

void IconCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt can still change the selection on release, so the pane's state is written back
    // afterwards.
    QListView::mouseReleaseEvent(event);
    // The parent entry and group headers take the cursor but no selection.
    syncSelection();
}

// The arrows move the pane's cursor through the grid: Up and Down by a
// row, Left and Right by a tile. Every other key goes to the window's key
// dispatcher, as in the list; the grid's own cursor and focus keys would
// work beside the pane's.
void IconCollectionView::keyPressEvent(QKeyEvent* event)
{
    const std::optional<IconGridLayout::Move> move = arrowMove(*event);
    if (!move) {
        event->ignore();
        return;
    }
    const int cursor = m_pane.cursorIndex();
    const int target = IconGridLayout::moveTarget(*move, cursor, int(m_pane.filteredItems().size()),
                                                  IconGridLayout::tilesPerRow(viewport()->width()));
    if (m_pane.isVisualMode()) {
        m_pane.setCursorIndex(target);
        m_pane.updateVisualSelection(m_pane.cursorIndex());
    } else {
        // The pane takes a distance, not a row: from tile 7 to target 12 it is 5, and back again
        // -5.
        m_pane.moveCursor(target - cursor, event->modifiers() & Qt::ShiftModifier);
    }
    event->accept();
}

void IconCollectionView::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that the frame lies over the tiles.
    QListView::paintEvent(event);
    const int cursor = m_pane.cursorIndex();
    if (cursor < 0 || cursor >= m_model->rowCount())
        return;
    const QRect tile = visualRect(m_model->index(cursor));
    if (!tile.isValid() || !event->rect().intersects(tile))
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_themes.currentTheme()->cursorColor(), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen reaches 1 pixel to each side of its path, so an inset of 1 keeps the frame
    // inside the tile.
    painter.drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 6, 6);
}

bool IconCollectionView::focusNextPrevChild(bool)
{
    // Returning false keeps Tab from moving the focus; the key then reaches keyPressEvent, which
    // ignores it.
    return false;
}

void IconCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The index comes from the model's snapshot but the item from the pane's present rows, so the
    // row is checked against those.
    if (!index.isValid() || index.row() >= m_pane.filteredItems().size()) {
        event->accept();
        return;
    }
    Q_EMIT itemDoubleClicked(m_pane.filteredItems().at(index.row()));
}
