/*
 * Turns keys, clicks and drags on a tree of section headings and item rows into calls to the
 * model, the drop rules and two callbacks. Selection is the hub: selectionChanged opens the newly
 * selected row through onActivateRow unless m_quietSelection is set, so code that must select
 * without opening holds that flag in a scoped rollback. A reload runs in two steps:
 * rowsAboutToBeRemoved stores the selected id and reselectAfterReload uses it up. During a drag,
 * enter, move and drop each ask the rules anew through answerDrag, and the rectangle worked out
 * from the answer is kept for paintEvent.
 */
#include "Quillmast/ui/sidebar/SidebarOutlineView.h"

#include "Quillmast/model/clipboard/ClipboardCodec.h"
#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/SidebarKeyRules.h"
#include "Quillmast/model/sidebar/SidebarDragPayload.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolTip>

#include <algorithm>
#include <utility>

SidebarOutlineView::SidebarOutlineView(SidebarModel& model, KeyboardShortcutSettings& shortcuts,
                                       QWidget* parent)
    : QTreeView(parent)
    , m_model(model)
    , m_shortcuts(shortcuts)
{
    setObjectName(QStringLiteral("sidebarOutline"));
    setHeaderHidden(true);
    setIndentation(16);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt measures one row and uses its height for all, so the delegate must not vary the height
    // from row to row.
    setUniformRowHeights(true);
    setModel(&m_model);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The rules move the drop target, which Qt's own indicator cannot show.
    setDropIndicatorShown(false);
    // These two connections write opening and closing back to the model, whether it came from a
    // click on a heading, from Qt or from expandOpenSections. Rows for which sectionAt gives
    // nothing are not recorded.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
            m_model.setSectionExpanded(*section, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
            m_model.setSectionExpanded(*section, false);
    });
    connect(&m_model, &SidebarModel::outlineReloaded, this, &SidebarOutlineView::expandOpenSections);
    connect(&m_model, &SidebarModel::sectionReloaded, this, &SidebarOutlineView::reselectAfterReload);
    expandOpenSections();
}

SidebarOutlineView::~SidebarOutlineView() = default;

void SidebarOutlineView::setDropRules(std::unique_ptr<SidebarDropRules> rules)
{
    // Takes ownership and destroys the rules set before; a null pointer turns drops off again.
    m_dropRules = std::move(rules);
}

// The sidebar never collapses a section itself; after a reload it opens
// those not remembered as collapsed.
void SidebarOutlineView::expandOpenSections()
{
    for (SidebarSection section : m_model.visibleSections()) {
        if (!m_model.isCollapsed(section))
            expand(m_model.indexOf(section));
    }
}

bool SidebarOutlineView::isItemRow(const QModelIndex& index) const
{
    // The keys and the mouse treat a row without an item as a heading.
    return m_model.itemAt(index) != nullptr;
}

QList<QModelIndex> SidebarOutlineView::visibleRows() const
{
    QList<QModelIndex> rows;
    // indexBelow follows the rows as laid out, so the children of a closed section are left out.
    // An empty model gives an invalid first index and thus an empty list.
    for (QModelIndex index = m_model.index(0, 0); index.isValid(); index = indexBelow(index))
        rows.append(index);
    return rows;
}

void SidebarOutlineView::selectAlone(const QModelIndex& index)
{
    // The row becomes current as well as selected, because startDrag goes by the current index.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void SidebarOutlineView::moveSelection(int step)
{
    const QList<QModelIndex> rows = visibleRows();
    if (rows.isEmpty())
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With nothing selected the walk starts one place outside the list, so the first step lands on
    // an end: among 5 rows, +1 goes from -1 to 0 and -1 from 5 to 4. Headings are stepped over: in
    // heading, A, B, heading, C with B selected at 2, +1 passes 3 and selects C at 4. Running off
    // either end leaves the selection as it was.
    qsizetype at = selected.isEmpty() ? (step > 0 ? -1 : rows.size()) : rows.indexOf(selected.first());
    for (at += step; at >= 0 && at < rows.size(); at += step) {
        if (isItemRow(rows.at(at))) {
            // The quiet flag is not set here but by keyPressEvent, so a direct call of this method
            // also opens the row it reaches.
            selectAlone(rows.at(at));
            return;
        }
    }
}

void SidebarOutlineView::seedSelection()
{
    if (selectionModel()->hasSelection())
        return;
    for (const QModelIndex& row : visibleRows()) {
        if (isItemRow(row)) {
            // The flag must be up before the call, since selectionChanged runs inside it. If only
            // headings are visible, nothing gets selected.
            const QScopedValueRollback quiet(m_quietSelection, true);
            selectAlone(row);
            return;
        }
    }
}

// Qt moves the current index of a removed row to a neighbour, or to the
// parent when the whole section goes, and selects it there: a reload would
// leave a heading selected. The selection is cleared first instead, and
// taken up again by the item once the section is back.
void SidebarOutlineView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Matches direct children of parent only, with start and end both included.
    const auto removed = [&](const QModelIndex& index) {
        return index.isValid() && index.parent() == parent && index.row() >= start && index.row() <= end;
    };
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const QModelIndex selectedRow = selected.isEmpty() ? QModelIndex() : selected.first();
    // The current row can differ from the selected one, so each is tested; either would let Qt
    // pick a neighbour.
    if (removed(selectedRow) || removed(currentIndex())) {
        // The id is kept rather than the index, which does not survive the removal. A row that was
        // only current is not remembered.
        if (const SidebarItem* item = removed(selectedRow) ? m_model.itemAt(selectedRow) : nullptr)
            m_reloadingSelection = item->id();
        const QScopedValueRollback quiet(m_quietSelection, true);
        // clear() drops the current index along with the selection. It has to come before the base
        // class call, which would otherwise still find a current row to move.
        selectionModel()->clear();
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void SidebarOutlineView::reselectAfterReload(SidebarSection section)
{
    // Taken out and emptied in one step: an id that is not found in this section is dropped, so a
    // later reload cannot bring back an old selection.
    const std::optional<QString> id = std::exchange(m_reloadingSelection, std::nullopt);
    if (!id)
        return;
    const QModelIndex parent = m_model.indexOf(section);
    for (int row = 0; row < m_model.rowCount(parent); ++row) {
        const QModelIndex index = m_model.index(row, 0, parent);
        if (const SidebarItem* item = m_model.itemAt(index); item && item->id() == *id) {
            const QScopedValueRollback quiet(m_quietSelection, true);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

bool SidebarOutlineView::event(QEvent* event)
{
    // Tab leaves the sidebar instead of moving along the focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event would use these keys to move the focus before keyPressEvent saw them, so
        // they are handed over directly and reported as handled.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

void SidebarOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Covers the whole handler, including the keys passed on to Qt, so that selecting by key opens
    // nothing. Activating a row still works because it calls onActivateRow directly.
    const QScopedValueRollback quiet(m_quietSelection, true);
    const SidebarKeyAction action = SidebarKeyRules::action(
        m_shortcuts, CustomKeyboardShortcut::fromQtKey(event->key(), event->modifiers()));
    // The walk over all rows is made only for the two jumps that need it.
    const QList<QModelIndex> rows
        = action == SidebarKeyAction::jumpToTop || action == SidebarKeyAction::jumpToBottom
        ? visibleRows()
        : QList<QModelIndex>();
    switch (action) {
    case SidebarKeyAction::moveDown: moveSelection(1); break;
    case SidebarKeyAction::moveUp: moveSelection(-1); break;
    case SidebarKeyAction::jumpToTop:
        // A jump takes the end row as it is, so unlike moveSelection it can land on a heading.
        if (!rows.isEmpty())
            selectAlone(rows.first());
        break;
    case SidebarKeyAction::jumpToBottom:
        if (!rows.isEmpty())
            selectAlone(rows.last());
        break;
    case SidebarKeyAction::exitFocus:
        if (onExitFocus)
            onExitFocus();
        break;
    case SidebarKeyAction::activateRow:
        if (!selectionModel()->hasSelection()) {
            QTreeView::keyPressEvent(event);
            return;
        }
        if (onActivateRow)
            onActivateRow(selectionModel()->selectedIndexes().first());
        break;
    // Returns before the accept below, leaving it to Qt whether the event counts as handled.
    case SidebarKeyAction::standard: QTreeView::keyPressEvent(event); return;
    }
    event->accept();
}

bool SidebarOutlineView::isOnEjectButton(const QModelIndex& index, const QPoint& point) const
{
    // The button is painted, not a widget, so the hit test uses the same rectangle function as the
    // delegate that draws it. The point is in viewport coordinates, like visualRect.
    return index.isValid() && index.data(SidebarModel::isEjectableRole).toBool()
        && SidebarRowDelegate::ejectButtonRect(visualRect(index)).contains(point);
}

bool SidebarOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (isOnEjectButton(index, help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("Eject ") + index.data().toString(),
                               viewport());
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

void SidebarOutlineView::mousePressEvent(QMouseEvent* event)
{
    // A right click asks for the row's menu; selecting the row would open it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // Tested before the row itself, so that a press on the button neither selects nor opens the
    // row. The middle button is swallowed here without ejecting.
    if (isOnEjectButton(index, event->position().toPoint())) {
        if (event->button() == Qt::LeftButton)
            m_model.ejectVolume(index.data(SidebarModel::pathRole).toString());
        event->accept();
        return;
    }
    // A heading is not chosen by the mouse: a click opens or closes it.
    if (index.isValid() && !isItemRow(index)) {
        // setExpanded emits expanded or collapsed, through which the model learns of the change.
        // Passing the press on to Qt could select the heading.
        if (event->button() == Qt::LeftButton)
            setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    // Qt selects the row here, and selectionChanged then opens it. A press on the row already
    // selected changes nothing and so opens nothing.
    QTreeView::mousePressEvent(event);
}

void SidebarOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isItemRow(index) && onActivateRow) {
        // Called directly, so a double click also opens a row that was selected beforehand and
        // whose selection does not change.
        onActivateRow(index);
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void SidebarOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // selected holds only newly added rows, so it is empty when the selection is merely cleared.
    if (m_quietSelection || selected.indexes().isEmpty())
        return;
    if (onActivateRow)
        onActivateRow(selected.indexes().first());
}

// --- drag and drop ---

void SidebarOutlineView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    const SidebarItem* item = m_model.itemAt(index);
    // A heading has no item, and an item may yield no data; in both cases no drag starts.
    QMimeData* data = item ? SidebarDragPayload::mimeDataFor(*item) : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect row = visualRect(index);
    drag->setPixmap(viewport()->grab(row));
    // Keeps the picture where it was grabbed: with the pointer at (50, 110) and the row's corner
    // at (16, 100), the hot spot is (34, 10).
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
    // Copy for other applications, Move inside: the drop reorders, the source removes nothing.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

SidebarDropTarget SidebarOutlineView::proposedDropTarget(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
        return {section, nullptr, -1};
    const std::optional<SidebarSection> section = m_model.sectionAt(index.parent());
    const QRect rect = visualRect(index);
    // The edges of a row mean between rows, as in Qt's own views.
    const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
    // A row 24 high has a margin of 4 (24 / 5.5 = 4.36, cut to an int). If it spans y 100 to 123,
    // then 100 to 103 means the gap above, 120 to 123 the gap below, and the rest the item itself.
    // For row 2 the gaps are child indexes 2 and 3.
    if (point.y() - rect.top() < margin)
        return {section, nullptr, index.row()};
    if (rect.bottom() - point.y() < margin)
        return {section, nullptr, index.row() + 1};
    return {section, m_model.itemAt(index), -1};
}

SidebarDropAnswer SidebarOutlineView::answerDrag(QDropEvent* event) const
{
    if (!m_dropRules || !event->mimeData())
        return {};
    return m_dropRules->validateDrop(*event->mimeData(), proposedDropTarget(event->position().toPoint()));
}

QRect SidebarOutlineView::indicatorRect(const SidebarDropTarget& target) const
{
    if (!target.section)
        return {};
    const QModelIndex section = m_model.indexOf(*target.section);
    const int count = m_model.rowCount(section);
    // A target without a child index, or a section with no rows in sight, has no gap to mark, so
    // the heading is framed instead.
    if (target.childIndex < 0 || count == 0 || !isExpanded(section))
        return visualRect(section);
    // The line straddles the boundary: for y = 100 it covers pixel rows 99 and 100.
    const auto line = [this](int y) { return QRect(0, y - 1, viewport()->width(), 2); };
    if (target.childIndex < count)
        return line(visualRect(m_model.index(target.childIndex, 0, section)).top());
    // childIndex equal to count means after the last row. QRect::bottom() is the last pixel
    // inside, hence the + 1 to reach the boundary.
    return line(visualRect(m_model.index(count - 1, 0, section)).bottom() + 1);
}

void SidebarOutlineView::setDropIndicator(const QRect& rect)
{
    // Drag moves arrive in quick succession, and most leave the target alone; the check saves
    // their repaints. A real change repaints the whole viewport, since both the old and the new
    // place are affected.
    if (rect == m_dropIndicator)
        return;
    m_dropIndicator = rect;
    viewport()->update();
}

void SidebarOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // Runs first because it may ignore the event; the accept further down then overrides that
    // refusal.
    dragMoveEvent(event);
    // Ignoring the entry would withhold the moves to a place that takes the drag.
    const QMimeData* data = event->mimeData();
    if (m_dropRules && data
        && (data->hasFormat(SidebarDragPayload::mimeType) || data->hasFormat(ClipboardCodec::uriListType)))
        event->accept();
}

void SidebarOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    const SidebarDropAnswer answer = answerDrag(event);
    if (answer.operation == Qt::IgnoreAction) {
        setDropIndicator({});
        event->ignore();
        return;
    }
    setDropIndicator(indicatorRect(answer.target));
    // Followed by accept() rather than acceptProposedAction(), which would put the proposed action
    // in place of the one the rules chose.
    event->setDropAction(answer.operation);
    event->accept();
}

void SidebarOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropIndicator({});
    event->accept();
}

void SidebarOutlineView::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the indicator is removed here, whatever the outcome.
    setDropIndicator({});
    const SidebarDropAnswer answer = answerDrag(event);
    // m_dropRules is used without a null check, which relies on the default answer from answerDrag
    // carrying IgnoreAction.
    if (answer.operation == Qt::IgnoreAction || !m_dropRules->acceptDrop(*event->mimeData(), answer.target)) {
        event->ignore();
        return;
    }
    event->setDropAction(answer.operation);
    event->accept();
}

void SidebarOutlineView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (m_dropIndicator.isNull())
        return;
    QPainter painter(viewport());
    const QColor color = palette().color(QPalette::Highlight);
    // The height tells the two shapes apart: gap lines are 2 pixels high, headings taller.
    if (m_dropIndicator.height() <= 2) {
        painter.fillRect(m_dropIndicator, color);
        return;
    }
    painter.setPen(QPen(color, 2));
    // A 2-pixel pen is centred on its path, so the inset of 1 keeps the stroke inside the
    // rectangle.
    painter.drawRoundedRect(QRectF(m_dropIndicator).adjusted(1, 1, -1, -1), 4, 4);
}
