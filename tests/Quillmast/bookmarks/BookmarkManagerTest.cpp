/*
 * Checks how the bookmark list is seeded, read, changed and written back. A manager takes its list
 * from the defaults file when it is made, so a test has to store its JSON before it calls make.
 * Results are then read from three sides: the manager's own list, the JSON under the storage key,
 * and the number of change notifications counted in m_posts. The tests of the user-dirs file
 * belong here because the default bookmarks take their folders from it.
 */
#include "Quillmast/model/bookmarks/BookmarkManager.h"

#include "Quillmast/model/access/SecurityScopedBookmarkManager.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/platform/XdgUserDirs.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BookmarkManagerTest : public ::testing::Test
{
protected:
    BookmarkManagerTest()
    {
        // Registered before a manager exists, so the notification posted while a first list is
        // seeded is counted as well.
        m_observer = m_center.addObserver(BookmarkManager::didChangeNotification, nullptr,
                                          [this](const Notification&) { ++m_posts; });
    }

    // Without a folder check of its own, a test gets one that asks the file system. Passing one
    // lets a test decide which folders exist.
    std::unique_ptr<BookmarkManager> make(QList<Bookmark> defaults = {},
                                          BookmarkManager::FolderExists exists = nullptr)
    {
        if (!exists)
            exists = [](const QString& path) { return QFileInfo::exists(path); };
        return std::make_unique<BookmarkManager>(m_defaults, m_center, std::move(defaults),
                                                 std::move(exists));
    }

    void store(const QByteArray& json) { m_defaults.set(BookmarkManager::storageKey, json); }

    // Only for use once the key holds bytes: the result of data() is dereferenced without a check.
    QJsonArray stored() const
    {
        return QJsonDocument::fromJson(*m_defaults.data(BookmarkManager::storageKey)).array();
    }

    static QStringList names(const BookmarkManager& manager)
    {
        QStringList all;
        for (const Bookmark& bookmark : manager.bookmarks())
            all.append(bookmark.name);
        return all;
    }

    // A bookmark without a shortcut gives "-", so that the entries line up with those of names().
    static QStringList shortcuts(const BookmarkManager& manager)
    {
        QStringList all;
        for (const Bookmark& bookmark : manager.bookmarks())
            all.append(bookmark.shortcut.value_or(QStringLiteral("-")));
        return all;
    }

    // A store holding four bookmarks A to D (all with paths /a to /d).
    std::unique_ptr<BookmarkManager> abcd()
    {
        QJsonArray array;
        for (const char* name : {"A", "B", "C", "D"}) {
            array.append(Bookmark::make(QString::fromLatin1(name),
                                        QStringLiteral("/") + QString::fromLatin1(name).toLower())
                             .toJson());
        }
        store(QJsonDocument(array).toJson(QJsonDocument::Compact));
        auto manager = make();
        // Counting starts after the load, so a test that begins with abcd() sees only the
        // notifications of its own changes.
        m_posts = 0;
        return manager;
    }

    test::TempDir m_dir;
    // The file lies in m_dir, which therefore has to be declared first. Likewise m_observer comes
    // after m_center, so the token is released while the center still exists.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    NotificationToken m_observer;
    int m_posts = 0;
};

// One row of the seeding test. The two lists run in parallel, one entry for each bookmark
// expected, and applicationsExist is the answer given for "/Applications" whatever the disk holds.
struct DefaultsCase
{
    const char* label;
    bool downloads;
    bool applicationsExist;
    QStringList names;
    QStringList shortcuts;
};

TEST_F(BookmarkManagerTest, SeedsTheDefaultFoldersThatExistOnFirstStart)
{
    // A shortcut belongs to its folder, not to its place in the list. Without Downloads the "4" is
    // left unused and Applications keeps "5"; it does not move up. Root has no shortcut in any
    // row.
    const QList<DefaultsCase> cases{
        {"as written",
         true,
         true,
         {"Home", "Desktop", "Documents", "Downloads", "Applications", "Root"},
         {"1", "2", "3", "4", "5", "-"}},
        {"no Downloads",
         false,
         true,
         {"Home", "Desktop", "Documents", "Applications", "Root"},
         {"1", "2", "3", "5", "-"}},
        {"Linux folders",
         true,
         false,
         {"Home", "Desktop", "Documents", "Downloads", "Root"},
         {"1", "2", "3", "4", "-"}},
        {"Linux, no Downloads", false, false, {"Home", "Desktop", "Documents", "Root"}, {"1", "2", "3", "-"}},
    };
    for (const DefaultsCase& row : cases) {
        SCOPED_TRACE(row.label);
        // A new home for each row, so a Downloads folder made for one row cannot be found by the
        // next. It has to be in place before defaultBookmarks() is called.
        const test::ScopedHome home;
        QDir(home.path()).mkpath(QStringLiteral("Desktop"));
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        if (row.downloads)
            QDir(home.path()).mkpath(QStringLiteral("Downloads"));
        // The rows share m_defaults. With the list of the row before still stored, the manager
        // would read that one and seed nothing.
        m_defaults.remove(BookmarkManager::storageKey);
        m_posts = 0;
        const bool applications = row.applicationsExist;
        const auto manager = make(BookmarkManager::defaultBookmarks(), [applications](const QString& path) {
            return path == QStringLiteral("/Applications") ? applications : QFileInfo::exists(path);
        });
        EXPECT_EQ(names(*manager), row.names);
        EXPECT_EQ(shortcuts(*manager), row.shortcuts);
        EXPECT_EQ(manager->bookmarks().front().path, home.path());
        EXPECT_EQ(manager->bookmarks().back().path, QStringLiteral("/"));
        EXPECT_EQ(manager->bookmarks().front().icon, QStringLiteral("house"));
        // The seeded list is written at once, and one notification covers all of it rather than
        // one for each folder.
        EXPECT_EQ(stored().size(), row.names.size());
        EXPECT_EQ(m_posts, 1);
    }
}

TEST_F(BookmarkManagerTest, EveryAddedBookmarkRemembersItsFolder)
{
    const QString folder = m_dir.mkdir(QStringLiteral("work"));
    const QString other = m_dir.mkdir(QStringLiteral("other"));
    SecurityScopedBookmarkManager folderAccess(m_defaults, [](const QString&) {});
    const auto manager = make();
    // Added before the manager has been given the folder access, so this folder is not among the
    // remembered paths checked below.
    manager->addBookmark(QStringLiteral("Other"), other);
    manager->setFolderAccess(&folderAccess);

    manager->addBookmark(QStringLiteral("Work"), folder);
    EXPECT_EQ(folderAccess.allBookmarkedPaths(), QStringList{folder});

    // Only an added row counts: a second row for the path is not added.
    folderAccess.removeBookmark(folder);
    // The entry was just removed from the folder access, so had this call recorded the folder
    // again, the list would not be empty.
    manager->addBookmark(QStringLiteral("Work again"), folder);
    EXPECT_TRUE(folderAccess.allBookmarkedPaths().isEmpty());
}

TEST_F(BookmarkManagerTest, DefaultFoldersFollowTheUserDirsFile)
{
    const test::ScopedHome home;
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    const QByteArray dirs = "# This file is written by xdg-user-dirs-update\n"
                            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                            "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    QFile file(home.path() + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(dirs);
    file.close();
    QDir(home.path()).mkpath(QStringLiteral("Schreibtisch"));
    QDir(home.path()).mkpath(QStringLiteral("Dokumente"));
    // Downloads exists on disk and is still left out, which shows that the entry in the file
    // decides and not the folder's usual name.
    QDir(home.path()).mkpath(QStringLiteral("Downloads"));

    const auto manager = make(BookmarkManager::defaultBookmarks());
    // Downloads is set to the home folder: the user has none.
    EXPECT_EQ(names(*manager), (QStringList{"Home", "Desktop", "Documents", "Root"}));
    EXPECT_EQ(manager->bookmarks()[1].path, home.path() + QStringLiteral("/Schreibtisch"));
    EXPECT_EQ(manager->bookmarks()[2].path, home.path() + QStringLiteral("/Dokumente"));
}

TEST_F(BookmarkManagerTest, UserDirsEntriesAreReadByTheirExactBytes)
{
    // The first two entries show what is tolerated: leading blanks, blanks around the equals sign,
    // an escaped quote, and a trailing slash, which is dropped. Four entries are skipped: one
    // commented out, one with a relative path, one where $HOME is only the start of a longer name,
    // and one without its closing quote. A skipped line does not stop the ones after it from being
    // read.
    const QByteArray text = "  XDG_DESKTOP_DIR=\"$HOME/Desk top\"\n"
                            "XDG_MUSIC_DIR = \"/srv/M\\\"usik/\"\n"
                            "#XDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
                            "XDG_PICTURES_DIR=\"Pictures\"\n"
                            "XDG_TEMPLATES_DIR=\"$HOMEWORK\"\n"
                            "XDG_PUBLICSHARE_DIR=\"$HOME/open\n"
                            "XDG_DOCUMENTS_DIR=\"$HOME/Dok\xe9mente\"\n"
                            "XDG_DOWNLOAD_DIR=\"$HOME\"\n";
    const QHash<QString, QString> folders = XdgUserDirs::parse(text, QStringLiteral("/home/u"));
    EXPECT_EQ(folders.value(QStringLiteral("DESKTOP")), QStringLiteral("/home/u/Desk top"));
    EXPECT_EQ(folders.value(QStringLiteral("MUSIC")), QStringLiteral("/srv/M\"usik"));
    // The parser keeps an entry that names the home folder itself. That Downloads then gets no
    // bookmark, as in the test above, is not decided here.
    EXPECT_EQ(folders.value(QStringLiteral("DOWNLOAD")), QStringLiteral("/home/u"));
    // Compared after encoding back to bytes, since the point is that E9, which is not valid UTF-8
    // here, survives the way through QString.
    EXPECT_EQ(PathCodec::encode(folders.value(QStringLiteral("DOCUMENTS"))),
              QByteArray("/home/u/Dok\xe9mente"));
    for (const char* skipped : {"VIDEOS", "PICTURES", "TEMPLATES", "PUBLICSHARE"})
        EXPECT_FALSE(folders.contains(QString::fromLatin1(skipped))) << skipped;
}

TEST_F(BookmarkManagerTest, AFolderThatIsNotUtf8IsNeverStored)
{
    const QString latin = PathCodec::decode(QByteArrayView("/srv/caf\xe9"));
    m_defaults.remove(BookmarkManager::storageKey);
    // The folder check accepts everything, so the path that is not UTF-8 is the only reason for
    // Home to be missing.
    const auto manager
        = make({Bookmark::make(QStringLiteral("Home"), latin, QStringLiteral("house"), QStringLiteral("1")),
                Bookmark::make(QStringLiteral("Root"), QStringLiteral("/"))},
               [](const QString&) { return true; });
    EXPECT_EQ(names(*manager), QStringList{"Root"});
    // Seeding Root may have posted already; from here on only the refused add could raise the
    // count.
    m_posts = 0;
    EXPECT_FALSE(BookmarkManager::canStore(latin));
    // The manager refuses without an error or a notification, so a caller that wants to tell the
    // user has to ask canStore first.
    manager->addBookmark(QStringLiteral("café"), latin);
    EXPECT_EQ(names(*manager), QStringList{"Root"});
    EXPECT_EQ(m_posts, 0);
}

TEST_F(BookmarkManagerTest, AnEmptyOrUnreadableStoredListIsReplacedByTheDefaults)
{
    struct Case
    {
        const char* label;
        QVariant value;
        bool keptAside;
    };
    // An empty array is readable and holds nothing worth keeping, so it is simply replaced. In the
    // other rows the old value is also kept under unreadableKey. The last row holds the same
    // characters as the first, but as a string instead of bytes, and that alone makes it
    // unreadable.
    const QList<Case> cases{
        {"empty array", QByteArray("[]"), false},
        {"malformed JSON", QByteArray("[{\"id\":"), true},
        {"missing path", QByteArray(R"([{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","name":"x"}])"), true},
        {"id not a UUID", QByteArray(R"([{"id":"nope","name":"x","path":"/x"}])"), true},
        {"a string, not data", QStringLiteral("[]"), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        // Cleared for each row, or a value set aside by an earlier row would still be there for
        // the check on this one.
        m_defaults.remove(BookmarkManager::unreadableKey);
        m_defaults.set(BookmarkManager::storageKey, row.value);
        const auto manager = make({Bookmark::make(QStringLiteral("Root"), QStringLiteral("/"))});
        EXPECT_EQ(names(*manager), QStringList{"Root"});
        EXPECT_EQ(stored().size(), 1);
        EXPECT_EQ(m_defaults.contains(BookmarkManager::unreadableKey), row.keptAside);
        // What is set aside equals the old value, its type included, so a string stays a string.
        if (row.keptAside)
            EXPECT_EQ(m_defaults.value(BookmarkManager::unreadableKey), row.value);
    }
}

TEST_F(BookmarkManagerTest, AListWithoutIconsAndShortcutsRoundTripsWithoutThem)
{
    // The id is in lower case, the path ends in a slash, the icon is null and "extra" is an
    // unknown key. The path is kept as written, while the null icon reads as no icon.
    store(
        R"([{"id":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","name":"Work","path":"/srv/work/","icon":null,"extra":1}])");
    const auto manager = make({Bookmark::make(QStringLiteral("Root"), QStringLiteral("/"))});
    ASSERT_EQ(names(*manager), QStringList{"Work"});
    EXPECT_EQ(manager->bookmarks()[0].path, QStringLiteral("/srv/work/"));
    EXPECT_EQ(manager->bookmarks()[0].icon, std::nullopt);
    EXPECT_EQ(manager->bookmarks()[0].shortcut, std::nullopt);
    // Reading a good list changes nothing, so nothing is posted.
    EXPECT_EQ(m_posts, 0);

    // A move onto its own place keeps the order but still saves, which makes it a way to force a
    // write. The written entry has the id in upper case and no keys for "extra" or for the missing
    // icon and shortcut.
    manager->moveBookmark(0, 0);
    const QJsonObject written = stored()[0].toObject();
    EXPECT_EQ(written.keys(), (QStringList{"id", "name", "path"}));
    EXPECT_EQ(written[QStringLiteral("id")].toString(),
              QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    // The list is stored as compact JSON, on one line.
    EXPECT_FALSE(m_defaults.data(BookmarkManager::storageKey)->contains('\n'));
}

TEST_F(BookmarkManagerTest, AddingSkipsAPathAlreadyBookmarked)
{
    const auto manager = abcd();
    manager->addBookmark(QStringLiteral("again"), QStringLiteral("/a"));
    EXPECT_EQ(manager->bookmarks().size(), 4);
    EXPECT_EQ(m_posts, 0);

    // Paths are compared as text: "/a" was refused above, but "/a/" counts as another path and is
    // added at the end, without a shortcut.
    manager->addBookmark(QStringLiteral("a"), QStringLiteral("/a/"));
    ASSERT_EQ(manager->bookmarks().size(), 5);
    EXPECT_EQ(manager->bookmarks().back().path, QStringLiteral("/a/"));
    EXPECT_EQ(manager->bookmarks().back().shortcut, std::nullopt);
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(stored().size(), 5);
}

TEST_F(BookmarkManagerTest, AShortcutFindsTheFirstBookmarkCarryingIt)
{
    const auto manager = abcd();
    // The bookmark is copied, changed and handed back; updateBookmark then has to find the
    // original in the list.
    Bookmark b = manager->bookmarks()[1];
    b.shortcut = QStringLiteral("1");
    manager->updateBookmark(b);
    Bookmark d = manager->bookmarks()[3];
    d.shortcut = QStringLiteral("1");
    manager->updateBookmark(d);
    EXPECT_EQ(m_posts, 2);
    // B and D both carry "1" now. Sharing a shortcut is allowed, and B wins because it comes first
    // in the list, not because it was updated first.
    EXPECT_EQ(manager->bookmark(QStringLiteral("1"))->name, QStringLiteral("B"));
    EXPECT_EQ(manager->bookmark(QStringLiteral("2")), std::nullopt);

    // X is not in the list. An update does not add it, and neither saves nor posts.
    manager->updateBookmark(
        Bookmark::make(QStringLiteral("X"), QStringLiteral("/x"), {}, QStringLiteral("2")));
    EXPECT_EQ(m_posts, 2);
    EXPECT_EQ(manager->bookmark(QStringLiteral("2")), std::nullopt);
}

TEST_F(BookmarkManagerTest, MovingPlacesTheBookmarkBeforeTheDestination)
{
    struct Case
    {
        int source;
        int destination;
        QStringList order;
        int posts;
    };
    // The destination is an index into the list as it was before the move, and the bookmark lands
    // in front of what stood there. Moving 0 to 2 puts A before C, giving B, A, C, D, and 4, the
    // size of the list, means the end. Moving 1 to 1 changes nothing but still posts. A source
    // outside 0 to 3 or a destination outside 0 to 4 is ignored.
    const QList<Case> cases{
        {0, 2, {"B", "A", "C", "D"}, 1},  {0, 4, {"B", "C", "D", "A"}, 1},  {3, 0, {"D", "A", "B", "C"}, 1},
        {1, 1, {"A", "B", "C", "D"}, 1},  {4, 0, {"A", "B", "C", "D"}, 0},  {0, 5, {"A", "B", "C", "D"}, 0},
        {-1, 0, {"A", "B", "C", "D"}, 0}, {0, -1, {"A", "B", "C", "D"}, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.source << " to " << row.destination);
        // A fresh list for each row, which also sets the count back to zero.
        const auto manager = abcd();
        manager->moveBookmark(row.source, row.destination);
        EXPECT_EQ(names(*manager), row.order);
        EXPECT_EQ(m_posts, row.posts);
    }
}

TEST_F(BookmarkManagerTest, RemovingByIdAlwaysSavesAndByIndexOnlyInsideTheList)
{
    const auto manager = abcd();
    // No bookmark has this id, so the list stays the same, yet the change is posted. The index
    // form below differs: -1 and 4 lie outside the four entries and post nothing.
    manager->removeBookmark(QUuid::createUuid());
    EXPECT_EQ(manager->bookmarks().size(), 4);
    EXPECT_EQ(m_posts, 1);

    manager->removeBookmark(-1);
    manager->removeBookmark(4);
    EXPECT_EQ(m_posts, 1);

    // Index 2 is C, removed by its id, which leaves A, B, D. Index 0 is then A, which leaves B and
    // D. With the post for the unknown id that makes three.
    manager->removeBookmark(manager->bookmarks()[2].id);
    manager->removeBookmark(0);
    EXPECT_EQ(names(*manager), (QStringList{"B", "D"}));
    EXPECT_EQ(m_posts, 3);
    EXPECT_EQ(stored().size(), 2);
}

}  // namespace
