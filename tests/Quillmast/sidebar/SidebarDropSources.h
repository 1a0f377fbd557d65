#pragma once

#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/sidebar/SidebarSources.h"

#include <memory>

namespace test {

// What the drop tests' sidebar shows: Bookmarks read from the store the
// test makes (it may be made again later), the file system as the one
// device and one saved connection; every path exists.
inline SidebarSources sidebarDropSources(QString homePath, const std::unique_ptr<BookmarkManager>& store)
{
    SidebarSources sources;
    sources.homePath = std::move(homePath);
    sources.exists = [](const QString&) { return true; };
    sources.bookmarks = [&store] {
        QList<SidebarItemType::Bookmark> rows;
        for (const Bookmark& bookmark : store->bookmarks())
            rows.append({bookmark.path, bookmark.name});
        return rows;
    };
    sources.devices = [] {
        SidebarDeviceRows rows;
        rows.devices = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")}};
        return rows;
    };
    sources.connections = [] {
        return QList<StoredCredential>{StoredCredential(StoredCredential::CredentialType::sftp,
                                                        QStringLiteral("box"), QStringLiteral("host.example"),
                                                        22, QStringLiteral("me"))};
    };
    return sources;
}

}  // namespace test
