#pragma once

#include <QString>

// The sidebar's symbols by name, and the freedesktop icon that shows each
// one here. The view adds the bundled fallback when the icon theme has none.
namespace SidebarIcons {

// "server.rack" for "sftp" and "ftp", "cloud" for "s3"... "network" for a
// kind the table does not know.
QString connectionSymbol(const QString& kind);
// The freedesktop icon name of a symbol ("folder.fill" -> "folder"); the
// symbol itself when it already is one.
QString themeIconName(const QString& symbol);

}  // namespace SidebarIcons
