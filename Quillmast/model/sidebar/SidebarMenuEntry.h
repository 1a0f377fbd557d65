#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <iosfwd>
#include <memory>

class SidebarItem;

// What a sidebar menu item does when chosen.
enum class SidebarMenuAction {
    none,
    hideSection,
    showSection,
    moveSectionUp,
    moveSectionDown,
    customizeSidebar,
    connect,
    removeBookmark,
    removeSavedSearch,
    toggleGroup,
    renameGroup,
    ungroup,
    moveToGroup,
    moveToNewGroup,
    editConnectionDetails,
    removeConnection,
    emptyTrash,
    hideDevice,
    showAllDevices,
};

// One item of a sidebar context menu, or a separator: its title, what it
// does and the value that action reads (a section title, a path, a group
// name, a connection id text, [id, group], a saved search's UUID), or the
// row itself for the actions that do what choosing the row does.
struct SidebarMenuEntry
{
    QString title;
    SidebarMenuAction action = SidebarMenuAction::none;
    QVariant payload;
    std::shared_ptr<const SidebarItem> row;
    bool checked = false;
    // A key sequence in portable text, shown beside the title only.
    QString shortcut;
    QList<SidebarMenuEntry> submenu;
    bool isSeparator = false;

    static SidebarMenuEntry separator();
};

void PrintTo(const SidebarMenuEntry& entry, std::ostream* os);
