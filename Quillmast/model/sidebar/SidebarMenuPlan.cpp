/*
 * Builds the sidebar's context menus as plain lists of entries, each pairing a title with an
 * action code and the value that action reads. Section menus come from the configuration's visible
 * and hidden sections; row menus branch on the row's variant type, with devices and connections
 * handed to helpers of their own. Nothing is carried out here and the state is only read, so the
 * same state gives the same menu. The state holds the configuration by reference, so that object
 * must outlive the plan.
 */
#include "Quillmast/model/sidebar/SidebarMenuPlan.h"

#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarItem.h"

namespace {

using Action = SidebarMenuAction;

// Callers that leave out the payload get an invalid QVariant, which suits entries whose action
// needs no value.
SidebarMenuEntry item(const QString& title, Action action, const QVariant& payload = {})
{
    SidebarMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.payload = payload;
    return entry;
}

// Open, Connect and Run all come through here with the same connect action; the row carried in the
// entry, not the action, tells them apart.
SidebarMenuEntry rowItem(const QString& title, const std::shared_ptr<const SidebarItem>& row)
{
    SidebarMenuEntry entry = item(title, Action::connect);
    entry.row = row;
    return entry;
}

}  // namespace

SidebarMenuPlan::SidebarMenuPlan(State state)
    : m_state(std::move(state))
{
}

QList<SidebarMenuEntry> SidebarMenuPlan::forSection(SidebarSection section) const
{
    // The raw title is both the visible text and the payload.
    const QString title = toRaw(section);
    QList<SidebarMenuEntry> menu{
        item(QStringLiteral("Hide \u201c") + title + QStringLiteral("\u201d Section"), Action::hideSection,
             title)};
    const QList<SidebarSection> visible = m_state.configuration.visibleSections();
    // A hidden section gives -1 and so gets neither move entry. With three visible sections, index
    // 0 offers only Down, 1 offers both and 2 offers only Up.
    const qsizetype index = visible.indexOf(section);
    if (index > 0)
        menu.append(item(QStringLiteral("Move Section Up"), Action::moveSectionUp, title));
    if (index >= 0 && index < visible.size() - 1)
        menu.append(item(QStringLiteral("Move Section Down"), Action::moveSectionDown, title));
    // Action::none marks an entry that only opens a submenu. It is built first and added below
    // only if some section is hidden, so an empty submenu does not appear.
    SidebarMenuEntry show = item(QStringLiteral("Show Section"), Action::none);
    // Walking the full order and filtering it keeps the hidden sections in their configured order.
    for (SidebarSection hidden : m_state.configuration.sectionOrder()) {
        if (m_state.configuration.isHidden(hidden))
            show.submenu.append(item(toRaw(hidden), Action::showSection, toRaw(hidden)));
    }
    if (!show.submenu.isEmpty())
        menu << SidebarMenuEntry::separator() << show;
    if (section == SidebarSection::devices && !m_state.hiddenDevicePaths.isEmpty())
        menu << SidebarMenuEntry::separator()
             << item(QStringLiteral("Show All Devices"), Action::showAllDevices);
    menu << SidebarMenuEntry::separator()
         << item(QStringLiteral("Customize Sidebar\u2026"), Action::customizeSidebar);
    return menu;
}

QList<SidebarMenuEntry> SidebarMenuPlan::forRow(const std::shared_ptr<const SidebarItem>& row) const
{
    if (!row)
        return {};
    // Header, Device, Bookmark, Connection and SavedSearch are tested in turn; a type matching
    // none of them reaches the empty list at the end.
    const SidebarItemType::Value& type = row->type();
    if (const auto* group = std::get_if<SidebarItemType::Header>(&type)) {
        const bool collapsed = m_state.collapsedGroups.contains(group->title);
        return {item(collapsed ? QStringLiteral("Show Connections") : QStringLiteral("Hide Connections"),
                     Action::toggleGroup, group->title),
                SidebarMenuEntry::separator(),
                item(QStringLiteral("Rename Group\u2026"), Action::renameGroup, group->title),
                item(QStringLiteral("Ungroup"), Action::ungroup, group->title)};
    }
    if (const auto* device = std::get_if<SidebarItemType::Device>(&type))
        return forDevice(row, device->path);
    if (const auto* bookmark = std::get_if<SidebarItemType::Bookmark>(&type))
        return {rowItem(QStringLiteral("Open"), row), SidebarMenuEntry::separator(),
                item(QStringLiteral("Remove Bookmark"), Action::removeBookmark, bookmark->path)};
    if (std::holds_alternative<SidebarItemType::Connection>(type))
        return forConnection(row);
    if (const auto* search = std::get_if<SidebarItemType::SavedSearch>(&type))
        return {rowItem(QStringLiteral("Run"), row), SidebarMenuEntry::separator(),
                item(QStringLiteral("Remove Saved Search"), Action::removeSavedSearch, search->id)};
    return {};
}

QList<SidebarMenuEntry> SidebarMenuPlan::forDevice(const std::shared_ptr<const SidebarItem>& row,
                                                   const QString& path) const
{
    QList<SidebarMenuEntry> menu{rowItem(QStringLiteral("Open"), row)};
    // The emptiness test keeps a device with an empty path from matching when no Trash path is
    // set.
    if (!m_state.trashPath.isEmpty() && path == m_state.trashPath) {
        SidebarMenuEntry empty = item(QStringLiteral("Empty Trash\u2026"), Action::emptyTrash);
        empty.shortcut = QStringLiteral("Ctrl+Shift+Backspace");
        menu << SidebarMenuEntry::separator() << empty;
    }
    menu << SidebarMenuEntry::separator()
         << item(QStringLiteral("Remove from Sidebar"), Action::hideDevice, path);
    return menu;
}

QList<SidebarMenuEntry> SidebarMenuPlan::forConnection(const std::shared_ptr<const SidebarItem>& row) const
{
    // std::get throws if the row holds another type, so callers must check first, as forRow does.
    const auto& connection = std::get<SidebarItemType::Connection>(row->type());
    QList<SidebarMenuEntry> menu{rowItem(QStringLiteral("Connect"), row), SidebarMenuEntry::separator()};
    const QString idKey = QStringLiteral("id");
    const QString groupKey = QStringLiteral("group");
    // Editing and moving both need the id to name the connection, so without one the menu holds
    // just Connect and Remove.
    if (connection.config.contains(idKey)) {
        const QString id = connection.config.value(idKey);
        const std::optional<QString> group = connection.config.contains(groupKey)
            ? std::optional(connection.config.value(groupKey))
            : std::nullopt;
        menu << item(QStringLiteral("Edit Details\u2026"), Action::editConnectionDetails, id)
             << moveToGroup(id, group);
    }
    // A connection without an id passes an invalid QVariant, which the action can tell from an
    // empty text.
    const QVariant id
        = connection.config.contains(idKey) ? QVariant(connection.config.value(idKey)) : QVariant();
    menu << item(QStringLiteral("Remove"), Action::removeConnection, id);
    return menu;
}

SidebarMenuEntry SidebarMenuPlan::moveToGroup(const QString& connectionId,
                                              const std::optional<QString>& currentGroup) const
{
    SidebarMenuEntry menu = item(QStringLiteral("Move to Group"), Action::none);
    // The payload is always the pair of connection id and group name; an empty second text stands
    // for leaving the group.
    SidebarMenuEntry none
        = item(QStringLiteral("No Group"), Action::moveToGroup, QStringList{connectionId, {}});
    // A missing group and an empty one both count as ungrouped.
    none.checked = !currentGroup || currentGroup->isEmpty();
    menu.submenu.append(none);
    if (!m_state.groupNames.isEmpty())
        menu.submenu.append(SidebarMenuEntry::separator());
    for (const QString& name : m_state.groupNames) {
        SidebarMenuEntry group = item(name, Action::moveToGroup, QStringList{connectionId, name});
        // The comparison is exact, letter case included, and an absent group equals no name, so no
        // group is checked for an ungrouped connection.
        group.checked = currentGroup == name;
        menu.submenu.append(group);
    }
    menu.submenu << SidebarMenuEntry::separator()
                 << item(QStringLiteral("New Group\u2026"), Action::moveToNewGroup, connectionId);
    return menu;
}
