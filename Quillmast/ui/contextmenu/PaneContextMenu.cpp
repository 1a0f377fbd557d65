/*
 * Turns a right click or menu key in a pane into a menu. popup() finds the row, settles the
 * selection and the active pane, then calls build(), which takes a ContextMenuState snapshot of
 * the pane, adds plug-in items and lets ContextMenuPlan decide the rows. fill() turns those rows
 * into actions and submenus, calling itself for nested ones. The order matters: the snapshot must
 * see the selection the click has just made, and the commands act on the active pane.
 */
#include "Quillmast/ui/contextmenu/PaneContextMenu.h"

#include "Quillmast/ui/contextmenu/TagsSubmenu.h"

#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/contextmenu/ContextMenuPlan.h"
#include "Quillmast/model/contextmenu/ContextMenuState.h"
#include "Quillmast/model/externaltools/ExternalToolsSettings.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/plugins/PluginManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "Quillmast/ui/contextmenu/OpenWithMenu.h"
#include "Quillmast/ui/menu/DesktopMenu.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/PaneViewController.h"
#include "Quillmast/ui/paneview/IconCollectionView.h"
#include "Quillmast/ui/paneview/RetroColumnView.h"
#include "TessalCore/core/PluginFileSystemAbility.h"

#include <QShortcut>

PaneContextMenu::PaneContextMenu(PaneViewController& view, Services services)
    : QObject(&view)
    , m_view(view)
    , m_services(std::move(services))
{
    view.setContextMenuHandler(
        [this](const QPoint& globalPos, bool fromKeyboard) { popup(globalPos, fromKeyboard); });
    // The desktop's two menu keys, wherever the focus is inside the pane.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::ShiftModifier | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, &view);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The empty point is a placeholder: for the keyboard, popup() takes the position from
        // cursorPosition() instead.
        connect(shortcut, &QShortcut::activated, this, [this] { popup(QPoint(), true); });
    }
}

QMenu* PaneContextMenu::popup(const QPoint& globalPos, bool fromKeyboard)
{
    PaneManager& pane = m_view.paneManager();
    int row = -1;
    QPoint at = globalPos;
    if (fromKeyboard) {
        // The keys open the menu for the selection, else for the cursor item.
        row = pane.cursorIndex();
        at = cursorPosition();
    } else {
        row = rowAt(globalPos);
        takeClick(row);
    }
    // The controller is addressed by side, so the pane is matched by address. A view whose pane is
    // neither side leaves the active pane as it was.
    if (m_services.panes) {
        if (&pane == &m_services.panes->leftPaneManager())
            m_services.panes->activatePane(PaneSide::left);
        else if (&pane == &m_services.panes->rightPaneManager())
            m_services.panes->activatePane(PaneSide::right);
    }
    QMenu* menu = build(row, &m_view);
    // QMenu::popup() returns without waiting for a choice, so the menu has to delete itself on
    // closing. The pointer returned to the caller is good until then and should not be kept.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    return menu;
}

// A right click on an item that is not selected makes it the only selected
// item and the cursor; the parent entry and group headers take neither.
void PaneContextMenu::takeClick(int row)
{
    PaneManager& pane = m_view.paneManager();
    const QList<FileItem>& rows = pane.filteredItems();
    if (row < 0 || row >= rows.size() || rows.at(row).isParentDirectoryEntry()
        || rows.at(row).isGroupHeader())
        return;
    // A press inside the selection keeps it, so the menu serves the whole selection. With rows 2,
    // 3 and 5 selected, a press on 3 changes nothing, while a press on 4 leaves 4 alone selected.
    if (pane.selectedIndices().contains(row))
        return;
    pane.setSelectedIndices({row});
    pane.setCursorIndex(row);
    m_view.refreshCursorAndSelection();
}

int PaneContextMenu::rowAt(const QPoint& globalPos) const
{
    const QWidget* shown = m_view.shownFileView();
    // Bounds the result to the pane's own items: with 10 items, a hit on row 10 or beyond comes
    // back as -1.
    const int count = int(m_view.paneManager().filteredItems().size());
    int row = -1;
    // Each view needs the point in its own coordinates: the table and the icons count from their
    // scrolled viewport, the retro view from the widget itself. Empty space gives -1 in the table
    // and, through an invalid index, in the icon view.
    if (shown == m_view.tableView()) {
        const FileTableView* table = m_view.tableView();
        row = table->rowAt(table->viewport()->mapFromGlobal(globalPos).y());
    } else if (const IconCollectionView* icons = m_view.iconView(); icons && shown == icons) {
        row = icons->indexAt(icons->viewport()->mapFromGlobal(globalPos)).row();
    } else if (const RetroColumnView* retro = m_view.retroView(); retro && shown == retro) {
        row = retro->layout().indexAt(retro->mapFromGlobal(QPointF(globalPos)), count);
    }
    // The column browser's rows are not the pane's: its selection decides.
    return row < count ? row : -1;
}

QPoint PaneContextMenu::cursorPosition() const
{
    const int cursor = m_view.paneManager().cursorIndex();
    const QAbstractItemView* view = nullptr;
    if (m_view.shownFileView() == m_view.tableView())
        view = m_view.tableView();
    else if (m_view.iconView() && m_view.shownFileView() == m_view.iconView())
        view = m_view.iconView();
    // The cursor is checked against the view's model as well, since that is what index() and
    // visualRect() work on.
    if (view && cursor >= 0 && view->model() && cursor < view->model()->rowCount()) {
        const QRect rect = view->visualRect(view->model()->index(cursor, 0));
        // An item scrolled out of sight would put the menu outside the pane, so its corner is used
        // just when part of it shows.
        if (rect.isValid() && view->viewport()->rect().intersects(rect))
            return view->viewport()->mapToGlobal(rect.bottomLeft());
    }
    // The fallback is the middle of the shown view, or of the whole pane when no file view is
    // shown. The retro view and the column browser end here too, as neither sets view above.
    const QWidget* shown = m_view.shownFileView() ? m_view.shownFileView() : &m_view;
    return shown->mapToGlobal(shown->rect().center());
}

QMenu* PaneContextMenu::build(int row, QWidget* parent)
{
    const PaneManager& pane = m_view.paneManager();
    const PaneManager* other = nullptr;
    // Stays null without a pane controller, and the state then gets no other location.
    if (m_services.panes)
        other = &pane == &m_services.panes->leftPaneManager() ? &m_services.panes->rightPaneManager()
                                                              : &m_services.panes->leftPaneManager();
    ContextMenuState state
        = ContextMenuState::of(pane.rows(), pane.location(), row, other ? &other->location() : nullptr);
    // A local folder outside an archive asks the plug-in manager without naming a plug-in; a
    // plug-in's file system passes that plug-in's id. Elsewhere neither branch runs. The parent
    // entry is taken out first, so plug-ins are not offered it as an item, and the plan below sees
    // the shortened list too.
    if (m_services.plugins && state.isLocal() && !state.inArchive) {
        state.items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
        state.pluginItems = m_services.plugins->getContextMenuItems(state.items);
    } else if (const PluginFileSystemAbility* plugin = pluginFileSystemAbility(pane.provider().get());
               m_services.plugins && plugin) {
        // A plug-in's file system offers that plug-in's items only.
        state.items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
        state.pluginItems = m_services.plugins->getContextMenuItems(state.items, plugin->pluginId());
    }
    // Held weakly because the lambda may be asked at any time the plan likes; without a registry
    // it reports each command as not built.
    const QPointer<CommandRegistry> commands = m_services.commands;
    const QList<ContextMenuRow> rows = ContextMenuPlan::rows(
        state, [commands](CommandId command) { return commands && commands->isBuilt(command); });
    auto* menu = new DesktopMenu(parent);
    fill(*menu, rows, state);
    return menu;
}

void PaneContextMenu::fill(QMenu& menu, const QList<ContextMenuRow>& rows, const ContextMenuState& state)
{
    for (const ContextMenuRow& row : rows) {
        switch (row.kind) {
        case ContextMenuRow::Kind::separator: menu.addSeparator(); break;
        case ContextMenuRow::Kind::command: addCommand(menu, row); break;
        case ContextMenuRow::Kind::submenu: {
            // Each submenu is a child of the menu above it, so deleting the top menu on closing
            // frees the whole tree.
            auto* submenu = new DesktopMenu(row.title, &menu);
            fill(*submenu, row.children, state);
            menu.addMenu(submenu);
            break;
        }
        case ContextMenuRow::Kind::openWith:
            // Without an opener or a single item the row is left out, not shown disabled.
            if (m_services.opener && state.singleItem())
                menu.addMenu(new OpenWithMenu(*state.singleItem(), m_view.paneManager().provider(),
                                              *m_services.opener, &m_view, &menu,
                                              toolsFor(*state.singleItem())));
            break;
        case ContextMenuRow::Kind::tags:
            if (m_services.commands) {
                QList<FileItem> items = state.items;
                // build() drops the parent entry just where plug-ins are asked, so it may still be
                // here. TagsSubmenu::build() must not get it.
                items.removeIf([](const FileItem& item) { return item.isParentDirectoryEntry(); });
                menu.addMenu(TagsSubmenu::build(items, *m_services.commands, &menu));
            }
            break;
        }
    }
}

QList<ExternalTool> PaneContextMenu::toolsFor(const FileItem& item) const
{
    if (!m_services.tools)
        return {};
    // Lower case makes the lookup independent of how the name is written, so an extension in
    // capitals finds the same tools.
    return m_services.tools->tools(ExternalToolsSettings::extensionOf(item.name()).toLower());
}

void PaneContextMenu::addCommand(QMenu& menu, const ContextMenuRow& row)
{
    QAction* action = menu.addAction(row.title);
    if (row.key) {
        action->setShortcut(QKeySequence(*row.key));
        // Only while the menu is open: the window's own keys stay as bound.
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    // Copied out of the row, because the list of rows is local to build() and is gone by the time
    // an action is triggered.
    const CommandContext context{row.argument, false, row.items};
    const CommandId command = *row.command;
    // Needs a registry and a row that carries a command. Availability is read once here, which is
    // enough because the menu is built anew for each press.
    action->setEnabled(m_services.commands->isAvailable(command, context));
    const QPointer<CommandRegistry> commands = m_services.commands;
    connect(action, &QAction::triggered, action, [commands, command, context] {
        if (commands)
            commands->run(command, context);
    });
}
