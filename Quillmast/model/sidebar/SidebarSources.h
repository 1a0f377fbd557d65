#pragma once

#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/search/SavedSearch.h"
#include "Quillmast/model/sidebar/SidebarItem.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <vector>

class SavedSearchManager;

// The rows of the Devices section and the free-space text beside each.
struct SidebarDeviceRows
{
    QList<SidebarItemType::Device> devices;
    QHash<QString, QString> freeSpace;
    // The paths whose rows get an eject button.
    QSet<QString> ejectable;
};

// Where the sidebar reads its sections from. Each source is read at
// construction and again on its change notification; tests pass their own.
struct SidebarSources
{
    // Tag names shown beyond the favourite or colour tags.
    static constexpr int maximumExtraTags = 20;

    // The bookmark store's (path, name) rows in stored order.
    std::function<QList<SidebarItemType::Bookmark>()> bookmarks;
    // The tag names to list, in order, and a tag's colour as "#rrggbb"
    // (empty: the tag has none and shows an outlined circle).
    std::function<QStringList()> tagNames;
    std::function<QString(const QString& name)> tagColor;
    // Every saved connection without its password, most recently used first.
    std::function<QList<StoredCredential>()> connections;
    // Read the connections on the I/O pool (the keychain may block); the
    // section fills when they arrive, the newest read winning.
    bool readConnectionsInBackground = false;
    // The saved-search store; its change signal reloads the section.
    SavedSearchManager* savedSearches = nullptr;
    // The Devices rows, the user's hidden ones left out.
    std::function<SidebarDeviceRows()> devices;
    // Opens the Trash folder (trashPath) of the Devices section; the Trash
    // row is then never reported as a folder.
    std::function<void(const QString& path)> openTrash;
    // Unmounts and ejects the volume of a device row's eject button.
    std::function<void(const QString& path)> eject;
    // Whether a file or folder exists at a path; the starting bookmarks ask.
    std::function<bool(const QString& path)> exists;
    QString homePath;
    // The Desktop, Documents and Downloads folders of the user.
    QStringList startingFolders;
    QString trashPath;

    // The stores of the running application.
    static SidebarSources standard();
};
