#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What a plug-in may do; stored and written as its raw text. The order of
// the enumerators is the order of allCases() and of the approval alert.
enum class Permission {
    fileSystemRead,
    fileSystemWrite,
    fileSystemWatch,
    contextMenu,
    notifications,
    statusBar,
    dialogs,
    clipboard,
    network,
    shell,
    providers,
    settings,
};

using PermissionSet = QSet<Permission>;

namespace Permissions {

const QList<Permission>& allCases();
QString rawValue(Permission permission);
// Nothing for a text that names no permission (exact, case-sensitive).
std::optional<Permission> fromRawValue(const QString& text);
QString displayName(Permission permission);
QString description(Permission permission);
bool isHighRisk(Permission permission);

}  // namespace Permissions
