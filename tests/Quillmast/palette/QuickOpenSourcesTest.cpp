/*
 * Checks how the palette's entries are gathered from commands, plugins, bookmarks, recent folders
 * and the current folder's items. A test fills the public lists of a sources object and then asks
 * for the items, which come out group by group behind the 35 built-in commands. That fixed order
 * is why the tests can address entries by index. Reading the recent folders back from stored
 * defaults is tested apart.
 */
#include "Quillmast/model/palette/QuickOpenSources.h"

#include "Quillmast/model/palette/QuickOpenItem.h"
#include "tests/Quillmast/palette/ShortcutStoreFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using QuickOpenSourcesTest = test::ShortcutStoreFixture;

FileItem file(const QString& name, bool folder = false, qint64 size = 0)
{
    FileItem item;
    item.setNameInFolder(QStringLiteral("/data"), name);
    item.setDirectory(folder);
    item.setSize(size);
    return item;
}

TEST_F(QuickOpenSourcesTest, ListsCommandsPluginsBookmarksRecentFoldersAndItemsInThatOrder)
{
    QuickOpenSources sources;
    sources.pluginCommands = {{"fmt", "format", "Format", "Tools"}};
    sources.bookmarks = {{"B1", "Work", "/srv/work", "folder-documents"}};
    sources.recentFolders = {"/home/u/projects/", "/"};
    sources.currentItems = {file("notes.txt", false, 1200), file("src", true)};
    const QList<QuickOpenItem> items = sources.items(m_shortcuts);
    // The groups are counted in list order, which gives the indexes used below: plugin 35,
    // bookmark 36, recent folders 37 and 38, folder items 39 and 40.
    ASSERT_EQ(items.size(), 35 + 1 + 1 + 2 + 2);

    const QuickOpenItem& plugin = items[35];
    EXPECT_EQ(plugin.id, "plugin_fmt_format");
    EXPECT_EQ(plugin.title, "Tools: Format");
    EXPECT_EQ(plugin.subtitle, "Plugin command");
    EXPECT_EQ(plugin.category, "Commands");
    // A newline separates the plugin's id from its command's id.
    EXPECT_EQ(plugin.action, "plugin:fmt\nformat");
    EXPECT_EQ(plugin.shortcut, std::nullopt);

    const QuickOpenItem& bookmark = items[36];
    EXPECT_EQ(bookmark.id, "bm_B1");
    EXPECT_EQ(bookmark.type, QuickOpenItem::Type::bookmark);
    EXPECT_EQ(bookmark.subtitle, "/srv/work");
    EXPECT_EQ(bookmark.category, "Bookmarks");

    // The title is the last name in the path, found despite the trailing slash, while the id keeps
    // the path as stored. The root has no last name, so its whole path is the title.
    EXPECT_EQ(items[37].title, "projects");
    EXPECT_EQ(items[37].id, "recent_/home/u/projects/");
    EXPECT_EQ(items[37].category, "Recent");
    EXPECT_EQ(items[38].title, "/");

    EXPECT_EQ(items[39].id, "file_/data/notes.txt");
    // 1200 bytes show as whole kilobytes. A folder shows a word in place of its size.
    EXPECT_EQ(items[39].subtitle, "1 KB");
    EXPECT_EQ(items[39].category, "Current Directory");
    EXPECT_EQ(items[40].subtitle, "Folder");
}

TEST_F(QuickOpenSourcesTest, TakesTenRecentFoldersAndAHundredItems)
{
    QuickOpenSources sources;
    for (int i = 0; i < 12; ++i)
        sources.recentFolders.append(QStringLiteral("/r%1").arg(i));
    for (int i = 0; i < 150; ++i)
        sources.currentItems.append(file(QStringLiteral("f%1").arg(i)));
    const QList<QuickOpenItem> items = sources.items(m_shortcuts);
    EXPECT_EQ(items.size(), 35 + 10 + 100);
    // Counting from f0, f99 is the hundredth item, so the cut keeps the first hundred.
    EXPECT_EQ(items.back().title, "f99");
}

TEST_F(QuickOpenSourcesTest, RecentFoldersComeFromTheSidebarsListOnly)
{
    EXPECT_TRUE(QuickOpenSources::recentFoldersIn(m_storeDefaults).isEmpty());
    m_storeDefaults.set(QuickOpenSources::recentFoldersKey, QVariantList{"/a", "/b"});
    EXPECT_EQ(QuickOpenSources::recentFoldersIn(m_storeDefaults), (QStringList{"/a", "/b"}));
    // One entry that is not a string voids the whole list; it is neither skipped nor converted.
    m_storeDefaults.set(QuickOpenSources::recentFoldersKey, QVariantList{"/a", 3});
    EXPECT_TRUE(QuickOpenSources::recentFoldersIn(m_storeDefaults).isEmpty());
    // A bare string is not taken for a list of one.
    m_storeDefaults.set(QuickOpenSources::recentFoldersKey, QStringLiteral("/a"));
    EXPECT_TRUE(QuickOpenSources::recentFoldersIn(m_storeDefaults).isEmpty());
}

}  // namespace
