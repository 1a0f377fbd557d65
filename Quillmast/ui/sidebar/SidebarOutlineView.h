#pragma once

#include "Quillmast/model/sidebar/SidebarDropRules.h"

#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

class KeyboardShortcutSettings;
class SidebarModel;

// The sidebar's outline. Its keys follow the user's shortcuts of moving,
// jumping and clearing the filter, then J, K, Return, Tab and Escape.
// Selections made with the keys never open a row; a click on a row does,
// and Return opens the selected one. Section headings are passed over by
// the moving keys and are not selectable with the mouse. Bookmark and
// recent-folder rows can be dragged; drops follow the drop rules, and the
// line or box drawn shows where a drop would land. A section that reloads
// under the selected row keeps that item selected if it is still listed,
// else leaves nothing selected.
class SidebarOutlineView : public QTreeView
{
    Q_OBJECT

public:
    SidebarOutlineView(SidebarModel& model, KeyboardShortcutSettings& shortcuts, QWidget* parent = nullptr);
    ~SidebarOutlineView() override;

    // Without rules the outline takes no drop.
    void setDropRules(std::unique_ptr<SidebarDropRules> rules);
    // Where a drop at a point of the viewport would go before the rules move it.
    SidebarDropTarget proposedDropTarget(const QPoint& point) const;
    // The viewport's rectangle of the drop indicator; empty when none shows.
    QRect dropIndicator() const { return m_dropIndicator; }

    // Asked to open the row (Return, Enter, a click, a double click).
    std::function<void(const QModelIndex& row)> onActivateRow;
    // Asked to give the keyboard back (Escape, Tab, the clear-filter key).
    std::function<void()> onExitFocus;

    // Selects the next (+1) or previous (-1) item row alone; no wrapping.
    void moveSelection(int step);
    // Selects the first item row without opening it, when nothing is selected.
    void seedSelection();
    // The visible rows from the top, headings and rows alike.
    QList<QModelIndex> visibleRows() const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void selectAlone(const QModelIndex& index);
    bool isItemRow(const QModelIndex& index) const;
    bool isOnEjectButton(const QModelIndex& index, const QPoint& point) const;
    void expandOpenSections();
    SidebarDropAnswer answerDrag(QDropEvent* event) const;
    QRect indicatorRect(const SidebarDropTarget& target) const;
    void setDropIndicator(const QRect& rect);
    void reselectAfterReload(SidebarSection section);

    SidebarModel& m_model;
    KeyboardShortcutSettings& m_shortcuts;
    // Set while a key is handled or the sidebar selects by itself: such
    // selections open nothing.
    bool m_quietSelection = false;
    std::unique_ptr<SidebarDropRules> m_dropRules;
    QRect m_dropIndicator;
    // The id of the selected item while its section reloads.
    std::optional<QString> m_reloadingSelection;
};
