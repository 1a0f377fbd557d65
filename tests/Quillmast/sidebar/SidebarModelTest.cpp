/*
 * Checks how the sidebar's sections and rows are built from sources and stored defaults, how they
 * follow later changes, and which call a chosen row leads to. The fixture's sources are lambdas
 * over its own members, so a test fills those members or the defaults, calls load() to build a
 * model, and reads rows, indexes or recorded calls. A bookmark change after that reaches the model
 * only when the test posts the notification for it. A second load() on the same defaults shows
 * what would survive a restart.
 */
#include "Quillmast/model/sidebar/SidebarModel.h"

#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/sidebar/SidebarConfiguration.h"
#include "Quillmast/model/sidebar/SidebarViewDelegate.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <memory>

namespace sidebarModelTest {

namespace {

using S = SidebarSection;

// Turns each call into one line of text, so a single list comparison checks which operation ran,
// with what arguments, how often and in what order. It is a QObject too, and load() passes the
// same object for both parameters of setDelegate().
class RecordingDelegate : public QObject, public SidebarViewDelegate
{
public:
    void didSelectPath(const QString& path) override { calls.append(QStringLiteral("path ") + path); }
    void didSelectTag(const QString& name) override { calls.append(QStringLiteral("tag ") + name); }
    void didSelectConnection(const QString& kind, const QString& name,
                             const QMap<QString, QString>& config) override
    {
        // Records only the id out of the config; without one the line ends in a space. The arg()
        // overload with three texts replaces all places in one pass, so a percent sign in a name
        // is not taken for a place marker.
        calls.append(
            QStringLiteral("connection %1 %2 %3").arg(kind, name, config.value(QStringLiteral("id"))));
    }
    void didEjectVolume(const QString& path) override { calls.append(QStringLiteral("eject ") + path); }
    void didSelectSavedSearch(const SavedSearch& search) override
    {
        calls.append(QStringLiteral("search ") + search.name);
    }

    QStringList calls;
};

// A larger daysAgo means an older last use. It counts back from a fixed moment in UTC, so the
// results do not depend on the clock or time zone of the machine.
StoredCredential connection(StoredCredential::CredentialType type, const QString& name, int daysAgo)
{
    StoredCredential credential(type, name, QStringLiteral("host.example"), 22, QStringLiteral("me"));
    credential.lastUsedAt = QDateTime(QDate(2026, 6, 30), QTime(12, 0), Qt::UTC).addDays(-daysAgo);
    return credential;
}

class SidebarModelTest : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so m_dir can be used here. The lambdas
    // capture this and read the members when called, so a test may change m_bookmarks or
    // m_connections after this point.
    SidebarModelTest()
    {
        m_sources.homePath = m_dir(QStringLiteral("home"));
        // Home is not in this list. The model adds it as a row of its own in front of these when
        // it exists.
        m_sources.startingFolders = {m_sources.homePath + QStringLiteral("/Desktop"),
                                     m_sources.homePath + QStringLiteral("/Documents"),
                                     m_sources.homePath + QStringLiteral("/Downloads")};
        // Looks in a set rather than on the disk. The set starts empty, so a test sees no starting
        // folders unless it names the paths that exist.
        m_sources.exists = [this](const QString& path) { return m_existing.contains(path); };
        m_sources.bookmarks = [this] { return m_bookmarks; };
        m_sources.connections = [this] { return m_connections; };
        // Two tags, one with a colour and one without, so that both results of tagColor are
        // covered.
        m_sources.tagNames = [] { return QStringList{QStringLiteral("Red"), QStringLiteral("Projects")}; };
        m_sources.tagColor = [](const QString& name) {
            return name == QStringLiteral("Red") ? QStringLiteral("#ff3b30") : QString();
        };
        // A plain pointer to a member that is declared before m_model, so it outlives the model.
        m_sources.savedSearches = &m_searches;
        m_sources.trashPath = m_dir(QStringLiteral("home/.local/share/Trash/files"));
        // Free space is keyed by path and given for "/" only, which leaves the trash row as the
        // example of a device without it.
        m_sources.devices = [this] {
            SidebarDeviceRows rows;
            rows.devices
                = {{QStringLiteral("/"), QStringLiteral("File System"), QStringLiteral("internaldrive")},
                   {m_sources.trashPath, QStringLiteral("Trash"), QStringLiteral("trash")}};
            rows.freeSpace.insert(QStringLiteral("/"), QStringLiteral("12.3 GB free"));
            return rows;
        };
        // Choosing the trash row ends up here and not at the delegate, so it is recorded in a list
        // of its own.
        m_sources.openTrash = [this](const QString& path) { m_trashOpened.append(path); };
    }

    // Builds a new model on the same defaults, configuration and sources, and drops the one
    // before. Item pointers and indexes taken from the earlier model must not be used after this
    // call. Values that a test wants read at start have to be stored first.
    SidebarModel& load()
    {
        m_model = std::make_unique<SidebarModel>(m_sources, m_configuration, m_defaults, m_center);
        m_model->setDelegate(&m_delegate, &m_delegate);
        return *m_model;
    }

    // Gives the ids in display order, group headers included. Connections in a collapsed group are
    // not among the rows and so do not appear.
    QStringList ids(S section) const
    {
        QStringList result;
        for (const SidebarItem* item : m_model->rows(section))
            result.append(item->id());
        return result;
    }

    // Returns null when no row has this id, which includes a connection whose group is collapsed.
    const SidebarItem* row(S section, const QString& id) const
    {
        for (const SidebarItem* item : m_model->rows(section)) {
            if (item->id() == id)
                return item;
        }
        return nullptr;
    }

    // Expects the id of a connection: std::get throws for a row of another type, such as a group
    // header. An unknown id gives an empty map, so a check that a key is absent says something
    // only if the row is known to be there.
    QMap<QString, QString> configOf(const QString& id) const
    {
        const SidebarItem* item = row(S::connections, id);
        return item ? std::get<SidebarItemType::Connection>(item->type()).config : QMap<QString, QString>();
    }

    // The order of these members matters. The defaults file lies in m_dir, and m_configuration and
    // m_searches take m_defaults in their initialisers, so each must follow what it uses.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    SidebarConfiguration m_configuration{m_defaults, m_center};
    SavedSearchManager m_searches{m_defaults};
    SidebarSources m_sources;
    // Paths that the exists source reports as present.
    QSet<QString> m_existing;
    QList<SidebarItemType::Bookmark> m_bookmarks;
    QList<StoredCredential> m_connections;
    QStringList m_trashOpened;
    RecordingDelegate m_delegate;
    // Declared last, so it is destroyed first, while the defaults, the notification center, the
    // saved searches and the delegate it was given are still alive.
    std::unique_ptr<SidebarModel> m_model;
};

// The starting folders are only a fallback for display: one real bookmark replaces them all, and
// showing them stores nothing.
TEST_F(SidebarModelTest, AnEmptyBookmarkStoreShowsTheStartingFoldersThatExistUntilItHoldsOne)
{
    const QString home = m_sources.homePath;
    // Desktop is left out, so of the three starting folders only Documents and Downloads get a
    // row.
    m_existing = {home, home + QStringLiteral("/Documents"), home + QStringLiteral("/Downloads")};
    load();
    EXPECT_EQ(ids(S::bookmarks),
              (QStringList{"bookmark-" + home, "bookmark-" + home + "/Documents",
                           "bookmark-" + home + "/Downloads"}));
    // The home row has a fixed title; the folder's own name in this fixture is "home" in lower
    // case.
    EXPECT_EQ(m_model->data(m_model->index(0, 0, m_model->indexOf(S::bookmarks))).toString(), "Home");

    m_bookmarks = {{QStringLiteral("/srv/music"), QStringLiteral("Music")}};
    // The model reads the bookmarks again during this call, since the next line sees the new row
    // without running an event loop.
    m_center.post(SidebarModel::bookmarksDidChange);
    EXPECT_EQ(ids(S::bookmarks), QStringList{"bookmark-/srv/music"});
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("QuillmastBookmarks")));
}

// The limit of ten applies to what is shown and to what is written, but loading alone does not
// shorten a longer stored list.
TEST_F(SidebarModelTest, ALongStoredRecentListShowsTenAndKeepsAllUntilItChanges)
{
    QVariantList stored;
    for (int index = 1; index <= 12; ++index)
        stored.append(QStringLiteral("/data/f%1").arg(index));
    m_defaults.set(SidebarModel::recentFoldersKey, stored);
    load();
    ASSERT_EQ(m_model->rows(S::recentFolders).size(), 10);
    EXPECT_EQ(ids(S::recentFolders).first(), "recent-/data/f1");
    EXPECT_EQ(m_model->data(m_model->index(0, 0, m_model->indexOf(S::recentFolders))).toString(), "f1");
    EXPECT_EQ(m_defaults.value(SidebarModel::recentFoldersKey).toList().size(), 12);

    m_model->addRecentFolder(QStringLiteral("/data/new"));
    // The new folder goes in front of f1 to f12 and the list is cut to ten, so f1 to f9 remain and
    // f10, f11 and f12 are dropped.
    const QStringList kept = m_defaults.value(SidebarModel::recentFoldersKey).toStringList();
    EXPECT_EQ(kept.size(), 10);
    EXPECT_EQ(kept.first(), "/data/new");
    EXPECT_EQ(kept.last(), "/data/f9");
}

TEST_F(SidebarModelTest, RecentFoldersSkipHomeAndRootMoveARepeatToTheFrontAndDropTheOldest)
{
    load();
    // Neither home nor the root is recorded, and the key is not even created for them.
    m_model->addRecentFolder(m_sources.homePath);
    m_model->addRecentFolder(QStringLiteral("/"));
    EXPECT_FALSE(m_defaults.contains(SidebarModel::recentFoldersKey));
    EXPECT_TRUE(m_model->recentFolders().isEmpty());

    for (int index = 1; index <= 3; ++index)
        m_model->addRecentFolder(QStringLiteral("/data/f%1").arg(index));
    // The list was f3, f2, f1 at this point. The repeat is moved, not added, which gives f1, f3,
    // f2.
    m_model->addRecentFolder(QStringLiteral("/data/f1"));
    EXPECT_EQ(m_model->recentFolders(), (QStringList{"/data/f1", "/data/f3", "/data/f2"}));
    // Exact texts: a trailing slash makes another entry.
    m_model->addRecentFolder(QStringLiteral("/data/f1/"));
    EXPECT_EQ(m_model->recentFolders().size(), 4);

    // Starts from "f1/", f1, f3, f2. Seven more make eleven, so the oldest, f2, falls out and f3
    // becomes the last; f11 below then pushes out f3.
    for (int index = 4; index <= 10; ++index)
        m_model->addRecentFolder(QStringLiteral("/data/f%1").arg(index));
    EXPECT_EQ(m_model->recentFolders().size(), 10);
    EXPECT_EQ(m_model->recentFolders().last(), "/data/f3");
    EXPECT_FALSE(m_model->recentFolders().contains("/data/f2"));
    m_model->addRecentFolder(QStringLiteral("/data/f11"));
    EXPECT_EQ(m_model->recentFolders().first(), "/data/f11");
    EXPECT_FALSE(m_model->recentFolders().contains("/data/f3"));
    // The rows follow addRecentFolder() by themselves, with no notification posted and no new
    // load().
    EXPECT_EQ(ids(S::recentFolders).first(), "recent-/data/f11");
}

// Covers the rules for the connection list together: one row per kind and shown name, ungrouped
// rows first, then each group's header followed by its connections. Texts are trimmed, and those
// that hold only spaces count as not set.
TEST_F(SidebarModelTest, ConnectionsAreListedOncePerKindAndNameGroupedInFinderOrder)
{
    using T = StoredCredential::CredentialType;
    StoredCredential yesterday = connection(T::sftp, QStringLiteral("web"), 1);
    // A nickname that is set but empty falls back to the name, so the row id ends in "web".
    yesterday.nickname = QString();
    yesterday.note = QStringLiteral("   ");
    yesterday.colorLabel = QStringLiteral("turquoise");
    // Same kind and name as yesterday's, but older and later in the list, so it gets no row. The
    // id check on the config below confirms that yesterday's record is the one kept.
    StoredCredential lastWeek = connection(T::sftp, QStringLiteral("web"), 7);
    // The kind is part of what makes a row distinct, so this "web" stays beside the sftp one.
    StoredCredential sameNameOtherKind = connection(T::ftp, QStringLiteral("web"), 8);
    StoredCredential work = connection(T::s3, QStringLiteral("bucket"), 2);
    work.group = QStringLiteral("  Work \n");
    // The nickname takes the place of the name in the row id, which becomes
    // "connection-s3-Archive".
    work.nickname = QStringLiteral("Archive");
    work.note = QStringLiteral(" keep ");
    StoredCredential nine = connection(T::webdav, QStringLiteral("dav9"), 3);
    // Sorts before "Servers 10", because case is ignored and digits compare as numbers. A
    // comparison character by character would put "Servers 10" first, as "1" comes before "9".
    nine.group = QStringLiteral("servers 9");
    StoredCredential ten = connection(T::webdav, QStringLiteral("dav10"), 4);
    ten.group = QStringLiteral("Servers 10");
    StoredCredential alpha = connection(T::smb, QStringLiteral("share"), 5);
    alpha.group = QStringLiteral("Alpha");
    StoredCredential blank = connection(T::nfs, QStringLiteral("nfs"), 6);
    // Becomes no group at all, so nfs is listed with the ungrouped rows and its config has no
    // "group" key.
    blank.group = QStringLiteral("   ");
    m_connections = {yesterday, work, nine, ten, alpha, blank, lastWeek, sameNameOtherKind};
    load();

    EXPECT_EQ(ids(S::connections),
              (QStringList{"connection-sftp-web", "connection-nfs-nfs", "connection-ftp-web", "header-Alpha",
                           "connection-smb-share", "header-servers 9", "connection-webdav-dav9",
                           "header-Servers 10", "connection-webdav-dav10", "header-Work",
                           "connection-s3-Archive"}));
    const QMap<QString, QString> web = configOf("connection-sftp-web");
    EXPECT_EQ(web.value("id"), yesterday.idText());
    EXPECT_EQ(web.value("host"), "host.example");
    EXPECT_EQ(web.value("port"), "22");
    EXPECT_EQ(web.value("username"), "me");
    EXPECT_EQ(web.value("colorLabel"), "turquoise");
    EXPECT_FALSE(web.contains("note"));
    EXPECT_FALSE(web.contains("group"));
    EXPECT_FALSE(web.contains("password"));
    const QMap<QString, QString> archive = configOf("connection-s3-Archive");
    EXPECT_EQ(archive.value("group"), "Work");
    EXPECT_EQ(archive.value("note"), "keep");
    EXPECT_FALSE(configOf("connection-nfs-nfs").contains("group"));
}

// A group header acts as a switch for its own rows. Its tooltip and icon name change with the
// state, and the collapsed names are stored.
TEST_F(SidebarModelTest, ChoosingAGroupHeaderCollapsesItsConnectionsAndCallsNoDelegate)
{
    StoredCredential work = connection(StoredCredential::CredentialType::sftp, QStringLiteral("web"), 1);
    work.group = QStringLiteral("Work");
    m_connections = {work};
    load();
    const QModelIndex header = m_model->index(0, 0, m_model->indexOf(S::connections));
    EXPECT_EQ(header.data(Qt::ToolTipRole).toString(), "Click to hide this group's connections");
    EXPECT_EQ(header.data(SidebarModel::iconNameRole).toString(), "folder.fill");

    m_model->handleItemSelection(row(S::connections, "header-Work"));
    EXPECT_EQ(ids(S::connections), QStringList{"header-Work"});
    EXPECT_EQ(m_defaults.value(SidebarModel::collapsedGroupsKey).toStringList(), QStringList{"Work"});
    // Looks the index up again, since a plain QModelIndex must not be kept across a change to the
    // model.
    const QModelIndex collapsed = m_model->index(0, 0, m_model->indexOf(S::connections));
    EXPECT_EQ(collapsed.data(Qt::ToolTipRole).toString(), "Click to show this group's connections");
    EXPECT_EQ(collapsed.data(SidebarModel::iconNameRole).toString(), "folder");
    EXPECT_TRUE(m_delegate.calls.isEmpty());

    // Remembered across a restart.
    load();
    EXPECT_EQ(ids(S::connections), QStringList{"header-Work"});
}

// Runs one row of each kind through handleItemSelection() and compares the recorded calls.
// Everything is stored before load(), so one model holds all the rows.
TEST_F(SidebarModelTest, EachRowTypeReachesItsDelegateOperation)
{
    StoredCredential saved = connection(StoredCredential::CredentialType::webdav, QStringLiteral("dav"), 1);
    saved.nickname = QStringLiteral("Team");
    m_connections = {saved};
    m_existing = {m_sources.homePath};
    SavedSearch search;
    search.id = QUuid::createUuid();
    search.name = QStringLiteral("Logs");
    search.query = QStringLiteral("*.log");
    search.mode = QStringLiteral("name");
    m_searches.add(search);
    m_defaults.set(SidebarModel::recentFoldersKey, QVariantList{QStringLiteral("/data/r")});
    load();

    const struct
    {
        S section;
        QString id;
        // Empty for the trash row, which calls openTrash instead; the check on m_trashOpened after
        // the loop covers it.
        QStringList calls;
    } cases[] = {
        {S::devices, "device-/", {"path /"}},
        {S::bookmarks, "bookmark-" + m_sources.homePath, {"path " + m_sources.homePath}},
        {S::recentFolders, "recent-/data/r", {"path /data/r"}},
        {S::tags, "tag-Projects", {"tag Projects"}},
        {S::connections, "connection-webdav-Team", {"connection webdav Team " + saved.idText()}},
        {S::savedSearches,
         "saved-search-" + search.id.toString(QUuid::WithoutBraces).toUpper(),
         {"search Logs"}},
        {S::devices, "device-" + m_sources.trashPath, {}},
    };
    for (const auto& item : cases) {
        // Cleared for each case, so that the comparison sees only the calls of the row being
        // chosen.
        m_delegate.calls.clear();
        const SidebarItem* chosen = row(item.section, item.id);
        // Stops here if the row does not exist; a null item would be ignored and look like a row
        // without calls.
        ASSERT_NE(chosen, nullptr) << item.id.toStdString();
        m_model->handleItemSelection(chosen);
        EXPECT_EQ(m_delegate.calls, item.calls) << item.id.toStdString();
    }
    EXPECT_EQ(m_trashOpened, QStringList{m_sources.trashPath});

    // A search removed since the rows were built does nothing.
    const SidebarItem* stale = m_model->rows(S::savedSearches).first();
    // With its signals blocked the manager cannot announce the removal, so the model keeps the old
    // row and the pointer to it stays valid. Choosing it then meets an id that the manager no
    // longer knows.
    m_searches.blockSignals(true);
    m_searches.remove(search.id);
    m_searches.blockSignals(false);
    m_delegate.calls.clear();
    m_model->handleItemSelection(stale);
    EXPECT_TRUE(m_delegate.calls.isEmpty());
}

TEST_F(SidebarModelTest, AChoiceWithoutItsDelegateDoesNothing)
{
    load();
    // Replaces the delegate that load() has just set. The two choices below cover a real row with
    // nobody to tell, and no row at all.
    m_model->setDelegate(nullptr, nullptr);
    m_model->handleItemSelection(m_model->rows(S::devices).first());
    m_model->handleItemSelection(nullptr);
    EXPECT_TRUE(m_delegate.calls.isEmpty());
}

// Reads what the views need through data() roles, for headings, devices, tags and connections.
TEST_F(SidebarModelTest, RowsCarryWhatTheirViewsShow)
{
    StoredCredential grouped
        = connection(StoredCredential::CredentialType::rackspace, QStringLiteral("rs"), 1);
    grouped.group = QStringLiteral("Cloud");
    grouped.note = QStringLiteral("primary");
    grouped.colorLabel = QStringLiteral("red");
    StoredCredential plain = connection(StoredCredential::CredentialType::ftp, QStringLiteral("ftp"), 2);
    m_connections = {grouped, plain};
    load();
    const QModelIndex devices = m_model->indexOf(S::devices);
    // The heading is shown in capitals, while the title kept in the defaults is "Devices".
    EXPECT_EQ(devices.data().toString(), "DEVICES");
    EXPECT_TRUE(devices.data(SidebarModel::isSectionRole).toBool());
    EXPECT_EQ(m_model->index(0, 0, devices).data(SidebarModel::freeSpaceRole).toString(), "12.3 GB free");
    EXPECT_TRUE(m_model->index(1, 0, devices).data(SidebarModel::freeSpaceRole).toString().isEmpty());

    const QModelIndex tags = m_model->indexOf(S::tags);
    EXPECT_EQ(m_model->index(0, 0, tags).data(SidebarModel::tagColorRole).toString(), "#ff3b30");
    // A tag without a colour gives an empty text.
    EXPECT_EQ(m_model->index(1, 0, tags).data(SidebarModel::tagColorRole).toString(), "");

    const QModelIndex connections = m_model->indexOf(S::connections);
    const QModelIndex ftp = m_model->index(0, 0, connections);
    // Row 0 is the ungrouped ftp and row 1 the Cloud header, which puts the rackspace connection
    // at row 2.
    const QModelIndex rackspace = m_model->index(2, 0, connections);
    EXPECT_EQ(ftp.data(SidebarModel::iconNameRole).toString(), "server.rack");
    EXPECT_FALSE(ftp.data(SidebarModel::isGroupedRole).toBool());
    EXPECT_TRUE(ftp.data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(rackspace.data(SidebarModel::iconNameRole).toString(), "cloud.bolt");
    EXPECT_TRUE(rackspace.data(SidebarModel::isGroupedRole).toBool());
    EXPECT_EQ(rackspace.data(Qt::ToolTipRole).toString(), "primary");
    EXPECT_EQ(rackspace.data(SidebarModel::colorLabelRole).toString(), "red");
    // The parent is the section and not the group header. The tree has only two levels, and
    // isGroupedRole tells which connections stand under a header.
    EXPECT_EQ(m_model->parent(rackspace), connections);
}

TEST_F(SidebarModelTest, AConfigurationChangeRedisplaysTheSectionsWithoutReadingTheSources)
{
    int bookmarkReads = 0;
    // Must be replaced before load(), so that the model is built with the counting version.
    m_sources.bookmarks = [&bookmarkReads] {
        ++bookmarkReads;
        return QList<SidebarItemType::Bookmark>{{QStringLiteral("/srv"), QStringLiteral("srv")}};
    };
    load();
    EXPECT_EQ(bookmarkReads, 1);
    // One of the six sections disappears from the tree, which leaves five top rows and no valid
    // index for it.
    m_configuration.setHidden(true, S::tags);
    EXPECT_EQ(m_model->rowCount(), 5);
    EXPECT_FALSE(m_model->indexOf(S::tags).isValid());
    // Moves Bookmarks one place towards the front, from second to first, ahead of Devices.
    m_configuration.move(S::bookmarks, -1);
    EXPECT_EQ(m_model->visibleSections().first(), S::bookmarks);
    EXPECT_EQ(m_model->rowCount(m_model->indexOf(S::bookmarks)), 1);
    // Still the one read made by load(): hiding and moving work with the rows the model already
    // has.
    EXPECT_EQ(bookmarkReads, 1);
    // The hidden section keeps its rows.
    EXPECT_EQ(m_model->rows(S::tags).size(), 2);
}

TEST_F(SidebarModelTest, CollapsedSectionsAreRememberedByTitle)
{
    // Two spellings are stored, yet the resulting set holds the section once.
    m_defaults.set(SidebarModel::collapsedSectionsKey,
                   QVariantList{QStringLiteral("Tags"), QStringLiteral("tags")});
    load();
    EXPECT_EQ(m_model->collapsedSections(), QSet<S>{S::tags});
    // Each call writes the whole list anew. After Devices is collapsed and Tags expanded only
    // "Devices" is left, and neither stored spelling of Tags remains.
    m_model->setSectionExpanded(S::devices, false);
    m_model->setSectionExpanded(S::tags, true);
    EXPECT_EQ(m_defaults.value(SidebarModel::collapsedSectionsKey).toStringList(), QStringList{"Devices"});

    // A stored value that is not a list of texts leaves nothing collapsed.
    m_defaults.set(SidebarModel::collapsedSectionsKey, QVariantList{1});
    load();
    EXPECT_TRUE(m_model->collapsedSections().isEmpty());
}

}  // namespace

namespace {

TEST_F(SidebarModelTest, AReloadedSectionLeavesNoIndexOfItsOldRows)
{
    m_bookmarks
        = {{QStringLiteral("/srv/a"), QStringLiteral("a")}, {QStringLiteral("/srv/b"), QStringLiteral("b")}};
    load();
    // Refers to "/srv/b" at row 1. That bookmark survives the change and moves to row 0, but the
    // index still becomes invalid, because a reload replaces a section's rows instead of matching
    // old ones to new.
    const QPersistentModelIndex kept(m_model->index(1, 0, m_model->indexOf(S::bookmarks)));
    const QPersistentModelIndex heading(m_model->indexOf(S::recentFolders));
    ASSERT_TRUE(kept.isValid());
    m_bookmarks.removeFirst();
    m_center.post(SidebarModel::bookmarksDidChange);
    EXPECT_FALSE(kept.isValid());
    // Only the changed section is touched. A full model reset would have made this persistent
    // index invalid as well.
    EXPECT_EQ(heading, m_model->indexOf(S::recentFolders));
}

// The cases share one model and run in sequence, so each starts from the order the case before it
// left.
TEST_F(SidebarModelTest, MovingARecentFolderStoresTheNewOrder)
{
    m_defaults.set(SidebarModel::recentFoldersKey, QVariantList{"/srv/1", "/srv/2", "/srv/3"});
    load();
    const struct
    {
        // An index outside the list, such as 3 or -1 with three folders, changes nothing.
        int from;
        // Counts the gaps between rows as they are before the move. With three folders, 3 is the
        // gap after the last one, so 0 to 3 moves the first folder to the end; 9 is treated like
        // 3.
        int to;
        QStringList order;
    } cases[] = {
        {0, 3, {"/srv/2", "/srv/3", "/srv/1"}}, {2, 0, {"/srv/1", "/srv/2", "/srv/3"}},
        {1, 1, {"/srv/1", "/srv/2", "/srv/3"}}, {0, 9, {"/srv/2", "/srv/3", "/srv/1"}},
        {3, 0, {"/srv/2", "/srv/3", "/srv/1"}}, {-1, 0, {"/srv/2", "/srv/3", "/srv/1"}},
    };
    for (const auto& c : cases) {
        m_model->moveRecentFolder(c.from, c.to);
        EXPECT_EQ(m_model->recentFolders(), c.order) << c.from << " to " << c.to;
        // The stored list is compared after each case as well, so it has to match the model's even
        // when a move changed nothing.
        EXPECT_EQ(m_defaults.value(SidebarModel::recentFoldersKey).toStringList(), c.order);
    }
}

}  // namespace

}  // namespace sidebarModelTest
