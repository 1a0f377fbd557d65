/*
 * Collects what a palette can offer and flattens it into one list of QuickOpenItem. The static
 * readers convert the stored recent folders and the bookmark store into plain values, which a
 * caller puts into the struct's lists; items() then maps those lists, source by source, onto
 * entries. The order it appends in matters later, because ranking keeps it for an empty query and
 * for equal scores.
 */
#include "Quillmast/model/palette/QuickOpenSources.h"

#include "Quillmast/model/bookmarks/BookmarkIcons.h"
#include "Quillmast/model/bookmarks/BookmarkManager.h"
#include "Quillmast/model/palette/PaletteCommandTable.h"
#include "Quillmast/model/palette/QuickOpenItem.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/platform/UserDefaults.h"

namespace {

// One trailing slash is dropped first, so "/srv/logs/" gives "logs"; the root "/" is returned as
// it is, since cutting behind its slash would leave an empty title.
QString lastComponent(const QString& path)
{
    const QString trimmed = path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

}  // namespace

QStringList QuickOpenSources::recentFoldersIn(const UserDefaults& defaults)
{
    const QVariant value = defaults.value(recentFoldersKey);
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList folders;
    for (const QVariant& folder : value.toList()) {
        // A single element that is not text discards the whole list, including the folders already
        // read.
        if (folder.typeId() != QMetaType::QString)
            return {};
        folders.append(folder.toString());
    }
    return folders;
}

QList<QuickOpenSources::Bookmark> QuickOpenSources::bookmarksIn(const BookmarkManager& store)
{
    QList<Bookmark> bookmarks;
    // The global Bookmark needs its leading colons here, as the nested struct of the same name
    // hides it.
    for (const ::Bookmark& bookmark : store.bookmarks()) {
        bookmarks.append({bookmark.id.toString(QUuid::WithoutBraces).toUpper(), bookmark.name, bookmark.path,
                          BookmarkIcons::themeIconName(bookmark.icon)});
    }
    return bookmarks;
}

QList<QuickOpenItem> QuickOpenSources::items(const KeyboardShortcutSettings& shortcuts) const
{
    QList<QuickOpenItem> items = PaletteCommandTable::items(shortcuts);
    for (const PluginCommand& command : pluginCommands) {
        QuickOpenItem item;
        // Both ids go in with one arg call, so a "%2" inside a plug-in id is not taken for a
        // placeholder.
        item.id = QStringLiteral("plugin_%1_%2").arg(command.pluginId, command.id);
        item.title = command.category + QStringLiteral(": ") + command.title;
        item.subtitle = QStringLiteral("Plugin command");
        item.iconName = QStringLiteral("application-x-addon");
        item.category = QStringLiteral("Commands");
        // The line break separates the plug-in's id from the command's. The type stays at its
        // default, command, so choosing the entry reports this action.
        item.action = QStringLiteral("plugin:") + command.pluginId + QLatin1Char('\n') + command.id;
        items.append(item);
    }
    for (const Bookmark& bookmark : bookmarks) {
        QuickOpenItem item;
        item.id = QStringLiteral("bm_") + bookmark.id;
        item.title = bookmark.name;
        item.subtitle = bookmark.path;
        item.iconName = bookmark.iconName;
        item.type = QuickOpenItem::Type::bookmark;
        item.category = QStringLiteral("Bookmarks");
        item.path = bookmark.path;
        items.append(item);
    }
    // mid stops at the end of a shorter list, so fewer than 10 folders need no check.
    for (const QString& folder : recentFolders.mid(0, recentFolderLimit)) {
        QuickOpenItem item;
        item.id = QStringLiteral("recent_") + folder;
        item.title = lastComponent(folder);
        item.subtitle = folder;
        // iconName stays empty, which makes the row show the icon of its path.
        item.type = QuickOpenItem::Type::recentFolder;
        item.category = QStringLiteral("Recent");
        item.path = folder;
        items.append(item);
    }
    for (const FileItem& file : currentItems.mid(0, currentItemLimit)) {
        QuickOpenItem item;
        item.id = QStringLiteral("file_") + file.path();
        item.title = file.name();
        item.subtitle = file.isDirectory() ? QStringLiteral("Folder") : formatByteCount(file.size());
        item.type = QuickOpenItem::Type::file;
        item.category = QStringLiteral("Current Directory");
        item.item = file;
        items.append(item);
    }
    return items;
}
