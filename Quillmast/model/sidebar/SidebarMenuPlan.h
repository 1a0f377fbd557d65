#pragma once

#include "Quillmast/model/sidebar/SidebarMenuEntry.h"
#include "Quillmast/model/sidebar/SidebarSection.h"

#include <QSet>
#include <QStringList>

#include <optional>

class SidebarConfiguration;

// Which items the sidebar's context menu holds for a heading or a row, in
// order, with the value each action reads. Built afresh each time the menu
// opens, from the sidebar's state as it is then.
class SidebarMenuPlan
{
public:
    struct State
    {
        const SidebarConfiguration& configuration;
        QSet<QString> hiddenDevicePaths;
        QSet<QString> collapsedGroups;
        // The Trash row's path: its menu can empty the Trash.
        QString trashPath;
        // The groups offered by Move to Group, in order.
        QStringList groupNames;
    };

    explicit SidebarMenuPlan(State state);

    QList<SidebarMenuEntry> forSection(SidebarSection section) const;
    // Recent folders and tags have no items.
    QList<SidebarMenuEntry> forRow(const std::shared_ptr<const SidebarItem>& row) const;
    // "Move to Group" with its submenu for a connection.
    SidebarMenuEntry moveToGroup(const QString& connectionId,
                                 const std::optional<QString>& currentGroup) const;

private:
    QList<SidebarMenuEntry> forConnection(const std::shared_ptr<const SidebarItem>& row) const;
    QList<SidebarMenuEntry> forDevice(const std::shared_ptr<const SidebarItem>& row,
                                      const QString& path) const;

    State m_state;
};
