#include "Quillmast/model/sidebar/SidebarSources.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "TessalCore/platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Until the mount scan is wired: the file system and the Trash.
// The Trash shows full while its folder holds a name that does not begin with ".".
bool trashHoldsItems(const QString& folder)
{
    QDir dir(folder);
    return !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty();
}

SidebarDeviceRows fileSystemAndTrash()
{
    SidebarDeviceRows devices;
    const QString trash = AppPaths::trashFilesDir();
    const QList<SidebarItemType::Device> all{
        {QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")},
        {trash, QStringLiteral("Trash"), trashHoldsItems(trash) ? QStringLiteral("trash.fill") : QStringLiteral("trash")},
    };
    devices.devices = all;
    return devices;
}

// Desktop, Documents and Downloads from the user's folder settings; one that
// is the home folder itself counts as missing.
QStringList userFolders(const QString& home)
{
    QStringList folders;
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(home))
            folders.append(folder);
    }
    return folders;
}

}  // namespace

SidebarSources SidebarSources::standard()
{
    SidebarSources sources;
    sources.tagNames = [] {
        QStringList names;
        for (const FinderTags::StandardTag& tag : FinderTags::standardTags())
            names.append(tag.name);
        return names;
    };
    sources.connections = [] { return KeychainConnectionStore::shared().loadAllCredentials(); };
    sources.readConnectionsInBackground = true;
    sources.savedSearches = &SavedSearchManager::shared();
    sources.devices = fileSystemAndTrash;
    sources.exists = [](const QString& path) { return QFileInfo::exists(path); };
    sources.homePath = AppPaths::homeDir();
    sources.startingFolders = userFolders(sources.homePath);
    sources.trashPath = AppPaths::trashFilesDir();
    return sources;
}
