/*
 * Paints a pane's rows and turns mouse input into signals, while Qt's own selection stays out of
 * the way. A paint pass fills and outlines the rows from the model's cursor and selected roles,
 * then lets QTableView draw the cells on top. A left press either emits rowClicked at once or is
 * parked in m_pendingPlainRow until a release, a drag or a double click settles it. A right press
 * may start a gesture in RightButtonSelection; the move, release and hold timer handlers carry it
 * on, and the context menu is held back while it is active.
 */
#include "Quillmast/ui/pane/FileTableView.h"

#include "Quillmast/model/paneview/RightButtonSelection.h"
#include "Quillmast/ui/pane/FileRowDelegate.h"
#include "Quillmast/ui/pane/FileTableModel.h"
#include "Quillmast/ui/pane/ThemedTableHeaderView.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

struct RowLook
{
    bool isCursor;
    bool isSelected;
    bool isActivePane;
};

// The inset leaves a gap between neighbouring highlights: a row of 200 by 20 at the origin gives a
// shape of 192 by 18 at (4, 1).
QPainterPath roundedShape(const QRectF& row)
{
    QPainterPath path;
    path.addRoundedRect(row.adjusted(4, 1, -4, -1), 4, 4);
    return path;
}

// Scales the alpha the colour already has instead of replacing it: 0.8 scaled by 0.5 ends at 0.4.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void strokeFrame(QPainter& painter, const QRectF& row, const QColor& color)
{
    painter.setPen(QPen(color, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(row.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The shape lies 1 inside the top and bottom edges and half the pen is 1 wide, so the stroke ends
// exactly at the row's edge.
void strokeRounded(QPainter& painter, const QRectF& row, const QColor& color)
{
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedShape(row));
}

// Retro rows fill and frame the whole row; other themes draw a rounded
// highlight inside it.
void paintRow(QPainter& painter, const QRectF& row, const RowLook& look, const Theme& theme)
{
    const bool retro = theme.supportsRetroEffects();
    const QColor accent = FileTableView::plainCursorColor(look.isActivePane);
    // Comes first because the selection may be half transparent and has to blend with the theme's
    // background.
    painter.fillRect(row, theme.backgroundColor());
    if (look.isSelected) {
        if (retro)
            painter.fillRect(row, withAlpha(theme.selectionColor(), look.isActivePane ? 1 : 0.5));
        else
            painter.fillPath(roundedShape(row), accent);
        // On a selected row the cursor shows only in the active pane; in the inactive one it looks
        // like the other selected rows.
        if (look.isCursor && look.isActivePane) {
            if (retro)
                strokeFrame(painter, row, theme.selectedTextColor());
            else
                strokeRounded(painter, row, withAlpha(Qt::white, 0.6));
        }
        return;
    }
    // Without a selection the cursor is outlined in both panes, in a weaker colour for the
    // inactive one.
    if (!look.isCursor)
        return;
    if (retro)
        strokeFrame(painter, row, withAlpha(theme.selectionColor(), look.isActivePane ? 1 : 0.5));
    else
        strokeRounded(painter, row, accent);
}

}  // namespace

// Besides the cursor's outline, paintRow() also fills selected rows with this colour in themes
// without retro effects.
QColor FileTableView::plainCursorColor(bool isActivePane)
{
    return systemColor(isActivePane ? SystemColor::selectedContentBackground
                                    : SystemColor::unemphasizedSelectedContentBackground);
}

FileTableView::FileTableView(const ThemeManager& themes, QWidget* parent)
    : QTableView(parent)
    , m_themes(themes)
{
    // Accessibility clients select rows only in a view that allows it.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Since Qt's selection can still be set through accessibility, its highlight is made
    // transparent; otherwise it could cover the rows painted underneath the cells.
    QPalette colors = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colors.setBrush(group, QPalette::Highlight, Qt::transparent);
    setPalette(colors);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(RightButtonSelection::holdDelay);
    connect(&m_holdTimer, &QTimer::timeout, this, &FileTableView::rightButtonHeld);
}

// The view keeps the bare pointer and does not delete it, so the selection must outlive its use
// here. A null selection or an empty function leaves right presses to QTableView.
void FileTableView::setRightButtonSelection(RightButtonSelection* selection, std::function<bool()> enabled)
{
    m_rightSelection = selection;
    m_rightSelectionEnabled = std::move(enabled);
}

// Answers false when the press is left to QTableView. Otherwise the click is announced before the
// gesture begins, in the same order as for a left press, and the hold timer decides whether the
// press becomes a context menu request.
bool FileTableView::startRightButtonSelection(QMouseEvent* event)
{
    if (!m_rightSelection || !m_rightSelectionEnabled || !m_rightSelectionEnabled()
        || (event->modifiers() & Qt::MetaModifier))
        return false;
    if (m_announceClick)
        m_announceClick();
    m_rightPressPoint = event->position().toPoint();
    m_rightSelection->press(rowAt(m_rightPressPoint.y()), event->position());
    m_holdTimer.start();
    Q_EMIT rightButtonSelectionChanged();
    return true;
}

// Held still: the selection as it was, and the press goes to the context menu.
void FileTableView::rightButtonHeld()
{
    // A false answer means that the hold changes nothing, so no menu is requested.
    if (!m_rightSelection->holdExpired())
        return;
    Q_EMIT rightButtonSelectionChanged();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, m_rightPressPoint,
                           viewport()->mapToGlobal(m_rightPressPoint));
    // Delivery is synchronous, so the event can live on the stack. The gesture must have ended by
    // now, because contextMenuEvent() swallows requests while isActive() is true.
    QCoreApplication::sendEvent(viewport(), &menu);
}

void FileTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // The press that opened a painting gesture is not a request for the menu.
    if (m_rightSelection && m_rightSelection->isActive()) {
        // Accepting keeps the request from travelling on to the parent widget.
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

// Whatever the index or event, clicks and arrow keys leave Qt's selection model alone; the
// selected look comes from SelectedRole.
QItemSelectionModel::SelectionFlags FileTableView::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void FileTableView::setDropRow(int row)
{
    // A hovering drag can report the same row many times, and only a change is worth a repaint.
    if (row == m_dropRow)
        return;
    m_dropRow = row;
    viewport()->update();
}

void FileTableView::setContentOpacity(double opacity)
{
    if (opacity == m_contentOpacity)
        return;
    m_contentOpacity = opacity;
    if (auto* header = qobject_cast<ThemedTableHeaderView*>(horizontalHeader()))
        header->setContentOpacity(opacity);
    viewport()->update();
}

void FileTableView::paintEvent(QPaintEvent* event)
{
    if (auto* cells = qobject_cast<FileRowDelegate*>(itemDelegate()))
        cells->beginPass();
    // The backgrounds must go down before the cells, or the fill would hide the text. The painter
    // used for them also has to be finished before QTableView opens its own on the same viewport.
    paintRowBackgrounds(event->rect());
    QTableView::paintEvent(event);
}

void FileTableView::paintRowBackgrounds(const QRect& area)
{
    const auto* rows = qobject_cast<const FileTableModel*>(model());
    if (!rows || rows->rowCount() == 0)
        return;
    const std::shared_ptr<const Theme> theme = m_themes.currentTheme();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_contentOpacity);
    // rowAt() answers -1 where there is no row, so the range is clamped to the model. With ten
    // rows of 20 pixels, unscrolled, an area from 150 to 300 gives rows 7 to 9.
    int row = std::max(rowAt(area.top()), 0);
    const int last = rowAt(area.bottom()) < 0 ? rows->rowCount() - 1 : rowAt(area.bottom());
    for (; row <= last; ++row) {
        if (isRowHidden(row))
            continue;
        // Cursor and selection belong to the whole row, so the first column can answer for all of
        // them.
        const QModelIndex first = rows->index(row, 0);
        const RowLook look{first.data(FileTableModel::CursorRole).toBool(),
                           first.data(FileTableModel::SelectedRole).toBool(), rows->isActivePane()};
        const QRectF rect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        // A frame's antialiased edge reaches into the rows beside it, which
        // are not repainted when the cursor moves on: it would stay there.
        painter.setClipRect(rect);
        paintRow(painter, rect, look, *theme);
    }
    // The row is checked again because m_dropRow is not reset when the model is reloaded with
    // fewer rows. Painting it last keeps the frame above the row's own look.
    if (m_dropRow >= 0 && m_dropRow < rows->rowCount()) {
        const QRectF rect(0, rowViewportPosition(m_dropRow), viewport()->width(), rowHeight(m_dropRow));
        painter.setClipRect(rect);
        if (theme->supportsRetroEffects())
            strokeFrame(painter, rect, theme->selectionColor());
        else
            strokeRounded(painter, rect, systemColor(SystemColor::controlAccent));
    }
}

void FileTableView::mousePressEvent(QMouseEvent* event)
{
    // History buttons return early, so they neither announce a click nor take the focus.
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        Q_EMIT historyButtonPressed(event->button() == Qt::BackButton);
        return;
    }
    if (event->button() == Qt::RightButton && startRightButtonSelection(event))
        return;
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (m_announceClick)
        m_announceClick();
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint().y());
    // Only a press on a row arms a drag; one below the last row leaves the point empty.
    m_pressPoint = row >= 0 ? std::optional(event->position().toPoint()) : std::nullopt;
    constexpr Qt::KeyboardModifiers chordKeys
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // With rows 3 to 5 selected, a plain press on 4 is parked here and the release emits
    // plainRowClicked(4). With a modifier held, or on a row outside such a selection, rowClicked
    // goes out at once.
    if (!(event->modifiers() & chordKeys) && m_inMultiRowSelection && m_inMultiRowSelection(row)) {
        m_pendingPlainRow = row;
        return;
    }
    m_pendingPlainRow = -1;
    Q_EMIT rowClicked(row, event->modifiers(), event->timestamp());
}

void FileTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_rightSelection && m_rightSelection->isActive()) {
        // Stopped first, so the hold cannot expire after the button is up.
        m_holdTimer.stop();
        m_rightSelection->release();
        Q_EMIT rightButtonSelectionChanged();
        return;
    }
    m_pressPoint.reset();
    if (event->button() == Qt::LeftButton && m_pendingPlainRow >= 0) {
        // Cleared before the signal goes out, so whatever the slots do finds no click still
        // pending.
        const int row = std::exchange(m_pendingPlainRow, -1);
        Q_EMIT plainRowClicked(row, event->timestamp());
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void FileTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The second press arrives as this event, and its release must not emit plainRowClicked as
    // well.
    m_pendingPlainRow = -1;
    Q_EMIT rowDoubleClicked(rowAt(event->position().toPoint().y()), event->timestamp());
}

// A drag with the left button would move Qt's current index; the pane's
// cursor is the only one. Past the drag distance it carries the items.
void FileTableView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::RightButton) && m_rightSelection && m_rightSelection->isActive()) {
        const QPoint point = event->position().toPoint();
        m_rightSelection->move(rowAt(point.y()), event->position());
        // Once the gesture counts as a drag, the hold can no longer turn it into a context menu.
        if (m_rightSelection->isDragging()) {
            m_holdTimer.stop();
            Q_EMIT rightButtonSelectionChanged();
        }
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // The distance is the sum of both axes: with a limit of 10, a move of 6 across and 4 down
    // starts the drag.
    if (!m_pressPoint
        || (event->position().toPoint() - *m_pressPoint).manhattanLength()
            < QApplication::startDragDistance())
        return;
    // Disarmed before exec(), which runs its own event loop, so that one press starts at most one
    // drag.
    m_pressPoint.reset();
    // The press on a selection of several rows keeps that selection for the drag.
    m_pendingPlainRow = -1;
    if (QMimeData* data = dragData()) {
        auto* drag = new QDrag(this);
        // The drag takes ownership of the data, which dragData() had handed to this caller.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
}
