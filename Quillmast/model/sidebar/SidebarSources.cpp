/*
 * Wires the sidebar to the running application's shared stores. Bookmarks, tags and connections
 * are functions that read their store anew at each call, whereas the home, starting and trash
 * paths are worked out once, here. The members that standard() does not assign keep their
 * defaults, so an empty function has to be set or tested before it is called.
 */
#include "Quillmast/model/sidebar/SidebarSources.h"

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "TessalCore/platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Desktop, Documents and Downloads from the user's folder settings; one that
// is the home folder itself counts as missing.
QStringList userFolders(const QString& home)
{
    QStringList folders;
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
          QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // Both sides are cleaned first, so "/home/u/" and "/home/u" compare as the same folder.
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::cleanPath(home))
            folders.append(folder);
    }
    return folders;
}

}  // namespace

SidebarSources SidebarSources::standard()
{
    SidebarSources sources;
    sources.bookmarks = [] {
        QList<SidebarItemType::Bookmark> rows;
        for (const Bookmark& bookmark : BookmarkManager::shared().bookmarks())
            rows.append({bookmark.path, bookmark.name});
        return rows;
    };
    sources.tagNames = [] {
        FinderTags::discoverTagsIfNeeded();
        return FinderTags::sidebarTags(maximumExtraTags);
    };
    sources.connections = [] { return KeychainConnectionStore::shared().loadAllCredentials(); };
    sources.readConnectionsInBackground = true;
    // A plain pointer: the shared store keeps its owner and must outlive these sources.
    sources.savedSearches = &SavedSearchManager::shared();
    sources.exists = [](const QString& path) { return QFileInfo::exists(path); };
    // Set before startingFolders, which is filtered against it.
    sources.homePath = AppPaths::homeDir();
    sources.startingFolders = userFolders(sources.homePath);
    sources.trashPath = AppPaths::trashFilesDir();
    return sources;
}
