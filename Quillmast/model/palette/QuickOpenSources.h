#pragma once

#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QString>
#include <QStringList>

class BookmarkManager;
class KeyboardShortcutSettings;
class UserDefaults;
struct QuickOpenItem;

// What one palette lists, gathered when it opens: the built-in commands,
// then plug-in commands, bookmarks, recent folders and the pane's items.
struct QuickOpenSources
{
    struct PluginCommand
    {
        QString pluginId;
        QString id;
        QString title;
        QString category;
    };
    struct Bookmark
    {
        QString id;
        QString name;
        QString path;
        // A theme icon name; empty for the icon of the path.
        QString iconName;
    };

    static inline const QString recentFoldersKey = QStringLiteral("sidebarRecentFolders");
    static constexpr int recentFolderLimit = 10;
    static constexpr int currentItemLimit = 100;

    QList<PluginCommand> pluginCommands;
    QList<Bookmark> bookmarks;
    // Most recent first.
    QStringList recentFolders;
    // The pane's listed items.
    QList<FileItem> currentItems;

    // The recent folders the sidebar keeps in the defaults; none when the
    // value is missing or not a list of texts.
    static QStringList recentFoldersIn(const UserDefaults& defaults);
    // The store's bookmarks in their order, each with the theme icon of its symbol.
    static QList<Bookmark> bookmarksIn(const BookmarkManager& store);

    // Every entry in source order: the commands with the store's keys, the
    // plug-in commands and bookmarks, the first 10 recent folders and the
    // first 100 current items.
    QList<QuickOpenItem> items(const KeyboardShortcutSettings& shortcuts) const;
};
