#include "Quillmast/ui/sidebar/SidebarOutlineView.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/sidebar/SidebarKeyRules.h"
#include "Quillmast/model/sidebar/SidebarModel.h"
#include "Quillmast/ui/sidebar/SidebarRowDelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QToolTip>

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
    setUniformRowHeights(true);
    setModel(&m_model);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
            m_model.setSectionExpanded(*section, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const std::optional<SidebarSection> section = m_model.sectionAt(index))
            m_model.setSectionExpanded(*section, false);
    });
    connect(&m_model, &SidebarModel::outlineReloaded, this, &SidebarOutlineView::expandOpenSections);
    expandOpenSections();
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
    return m_model.itemAt(index) != nullptr;
}

QList<QModelIndex> SidebarOutlineView::visibleRows() const
{
    QList<QModelIndex> rows;
    for (QModelIndex index = m_model.index(0, 0); index.isValid(); index = indexBelow(index))
        rows.append(index);
    return rows;
}

void SidebarOutlineView::selectAlone(const QModelIndex& index)
{
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void SidebarOutlineView::moveSelection(int step)
{
    const QList<QModelIndex> rows = visibleRows();
    if (rows.isEmpty())
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    qsizetype at = selected.isEmpty() ? (step > 0 ? -1 : rows.size()) : rows.indexOf(selected.first());
    for (at += step; at >= 0 && at < rows.size(); at += step) {
        if (isItemRow(rows.at(at))) {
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
            const QScopedValueRollback quiet(m_quietSelection, true);
            selectAlone(row);
            return;
        }
    }
}

bool SidebarOutlineView::event(QEvent* event)
{
    // Tab leaves the sidebar instead of moving along the focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTreeView::event(event);
}

void SidebarOutlineView::keyPressEvent(QKeyEvent* event)
{
    const QScopedValueRollback quiet(m_quietSelection, true);
    const SidebarKeyAction action = SidebarKeyRules::action(
        m_shortcuts, CustomKeyboardShortcut::fromQtKey(event->key(), event->modifiers()));
    const QList<QModelIndex> rows
        = action == SidebarKeyAction::jumpToTop || action == SidebarKeyAction::jumpToBottom
        ? visibleRows()
        : QList<QModelIndex>();
    switch (action) {
    case SidebarKeyAction::moveDown: moveSelection(1); break;
    case SidebarKeyAction::moveUp: moveSelection(-1); break;
    case SidebarKeyAction::jumpToTop:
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
    case SidebarKeyAction::standard: QTreeView::keyPressEvent(event); return;
    }
    event->accept();
}

bool SidebarOutlineView::isOnEjectButton(const QModelIndex& index, const QPoint& point) const
{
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
    if (isOnEjectButton(index, event->position().toPoint())) {
        if (event->button() == Qt::LeftButton)
            m_model.ejectVolume(index.data(SidebarModel::pathRole).toString());
        event->accept();
        return;
    }
    // A heading is not chosen by the mouse: a click opens or closes it.
    if (index.isValid() && !isItemRow(index)) {
        if (event->button() == Qt::LeftButton)
            setExpanded(index, !isExpanded(index));
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void SidebarOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && isItemRow(index) && onActivateRow) {
        onActivateRow(index);
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void SidebarOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (m_quietSelection || selected.indexes().isEmpty())
        return;
    if (onActivateRow)
        onActivateRow(selected.indexes().first());
}
