/*
 * Keeps one constant table with the raw text, shown name, description and risk of each permission,
 * and answers the lookups from it. Going from a permission to its texts is a direct index by
 * enumerator value; going from raw text back to a permission is a search through the rows.
 */
#include "Quillmast/model/plugins/Permission.h"

namespace {

struct PermissionRecord
{
    Permission permission;
    const char* rawValue;
    const char* displayName;
    const char* description;
    bool highRisk;
};

// Row order must equal the enumerator order, since recordOf indexes by value: shell has the value
// 9 and its record is row 9. A permission added in the middle needs its row at the same place, or
// later ones would get a neighbour's texts and risk.
constexpr PermissionRecord kRecords[] = {
    {Permission::fileSystemRead, "fileSystem.read", "Read Files", "Read files and directories", false},
    {Permission::fileSystemWrite, "fileSystem.write", "Write Files", "Create, modify, and delete files", true},
    {Permission::fileSystemWatch, "fileSystem.watch", "Watch Files", "Watch for file changes", false},
    {Permission::contextMenu, "contextMenu", "Context Menu", "Add items to context menus", false},
    {Permission::notifications, "notifications", "Notifications", "Show system notifications", false},
    {Permission::statusBar, "statusBar", "Status Bar", "Display status bar items", false},
    {Permission::dialogs, "dialogs", "Dialogs", "Show dialogs and input prompts", false},
    {Permission::clipboard, "clipboard", "Clipboard", "Access system clipboard", false},
    {Permission::network, "network", "Network Access", "Make network requests", true},
    {Permission::shell, "shell", "Shell Commands", "Execute shell commands", true},
    {Permission::providers, "providers", "Register Providers", "Register file system providers", true},
    {Permission::settings, "settings", "Modify Settings", "Read and modify app settings", false},
};

const PermissionRecord& recordOf(Permission permission)
{
    return kRecords[static_cast<int>(permission)];
}

}  // namespace

namespace Permissions {

const QList<Permission>& allCases()
{
    // Built from the table on first use and then shared, so the returned reference stays valid.
    static const QList<Permission> cases = [] {
        QList<Permission> all;
        for (const PermissionRecord& record : kRecords)
            all.append(record.permission);
        return all;
    }();
    return cases;
}

QString rawValue(Permission permission)
{
    return QString::fromLatin1(recordOf(permission).rawValue);
}

std::optional<Permission> fromRawValue(const QString& text)
{
    for (const PermissionRecord& record : kRecords) {
        if (text == QLatin1String(record.rawValue))
            return record.permission;
    }
    return std::nullopt;
}

QString displayName(Permission permission)
{
    return QString::fromLatin1(recordOf(permission).displayName);
}

QString description(Permission permission)
{
    return QString::fromLatin1(recordOf(permission).description);
}

bool isHighRisk(Permission permission)
{
    return recordOf(permission).highRisk;
}

}  // namespace Permissions
