/*
 * Finds the symbol of a connection kind and the icon name of a symbol. The two can be chained: an
 * unknown kind gives "network", which themeIconName() turns into "network-workgroup".
 */
#include "Quillmast/model/sidebar/SidebarIcons.h"

#include "Quillmast/model/connections/ConnectionKinds.h"

#include <QHash>

namespace SidebarIcons {

QString connectionSymbol(const QString& kind)
{
    const ConnectionKind* found = ConnectionKinds::ofRaw(kind);
    return found ? found->sidebarSymbol : QStringLiteral("network");
}

QString themeIconName(const QString& symbol)
{
    // Built on the first call and kept. Several symbols may share an icon, as "cloud" and
    // "cloud.fill" do, so the table cannot be read backwards.
    static const QHash<QString, QString> icons{
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-open")},
        {QStringLiteral("server.rack"), QStringLiteral("network-server")},
        {QStringLiteral("cloud"), QStringLiteral("weather-overcast")},
        {QStringLiteral("cloud.fill"), QStringLiteral("weather-overcast")},
        {QStringLiteral("cloud.bolt"), QStringLiteral("weather-storm")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("externaldrive.connected.to.line.below"), QStringLiteral("folder-remote")},
        {QStringLiteral("externaldrive.badge.icloud"), QStringLiteral("folder-remote")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("folder-download")},
        {QStringLiteral("network"), QStringLiteral("network-workgroup")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("eject.fill"), QStringLiteral("media-eject")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("trash.fill"), QStringLiteral("user-trash-full")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-removable-media")},
    };
    // The symbol is its own default: "drive-harddisk" is not a key and comes back unchanged, and
    // so does a symbol the table does not know.
    return icons.value(symbol, symbol);
}

}  // namespace SidebarIcons
