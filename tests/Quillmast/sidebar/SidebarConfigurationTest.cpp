/*
 * Checks how the order and the hidden set of the sidebar's sections are read from the defaults,
 * changed, written back and announced. A test puts values into m_defaults, makes a configuration
 * with load(), changes it and compares the result with the stored lists and with m_posts, which
 * counts the didChange notifications. Loading must neither write nor post, while a change that
 * takes effect does both. Two further tests pin the raw section titles and the item ids.
 */
#include "Quillmast/model/sidebar/SidebarConfiguration.h"

#include "Quillmast/model/sidebar/SidebarItem.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = SidebarSection;

// The order used when nothing valid is stored, and also the order in which sections missing from a
// stored list are appended to it.
const QList<S> kDefaultOrder{S::devices, S::bookmarks, S::recentFolders, S::tags, S::connections, S::savedSearches};

class SidebarConfigurationTest : public ::testing::Test
{
protected:
    // Counts the announcements from the start, so a post made while a configuration loads would
    // show up too. The observer is registered through m_center, which must therefore be declared
    // before m_token.
    SidebarConfigurationTest()
        : m_token(m_center.addObserver(SidebarConfiguration::didChange, nullptr, [this](const Notification& note) {
            ++m_posts;
            EXPECT_EQ(note.object, nullptr);
        }))
    {
    }

    // A new object on the same defaults stands for a restart of the program, as it knows nothing
    // but what was stored.
    std::unique_ptr<SidebarConfiguration> load() { return std::make_unique<SidebarConfiguration>(m_defaults, m_center); }

    QStringList stored(const QString& key) const { return m_defaults.value(key).toStringList(); }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    int m_posts = 0;
    NotificationToken m_token;
};

// One stored state and what loading must make of it. An invalid QVariant, written {} in the table,
// means that the key is absent, which differs from storing an empty list.
struct StoredCase
{
    const char* name;
    QVariant order;
    QVariant hidden;
    QList<S> expectedOrder;
    QSet<S> expectedHidden;
};

TEST_F(SidebarConfigurationTest, LoadsWhatIsStored)
{
    // Titles that are kept come first in their stored order, then the missing sections follow in
    // default order: {"Tags", "Bookmarks"} gives tags, bookmarks, devices, recentFolders,
    // connections, savedSearches. An unknown title costs just that title, but an element that
    // isn't text discards its whole list.
    const QList<StoredCase> cases{
        {"nothing stored", {}, {}, kDefaultOrder, {}},
        {"missing sections appended",
         QVariantList{"Tags", "Bookmarks"},
         {},
         {S::tags, S::bookmarks, S::devices, S::recentFolders, S::connections, S::savedSearches},
         {}},
        {"unknown and wrongly cased titles dropped",
         QVariantList{"Saved Searches", "Nope", "tags"},
         {},
         {S::savedSearches, S::devices, S::bookmarks, S::recentFolders, S::tags, S::connections},
         {}},
        {"a number anywhere ignores both lists", QVariantList{"Tags", 3}, QVariantList{"Devices", 1}, kDefaultOrder, {}},
        {"hidden titles of no section dropped", {}, QVariantList{"Devices", "Nowhere"}, kDefaultOrder, {S::devices}},
        {"not an array", QStringLiteral("Tags"), QStringLiteral("Tags"), kDefaultOrder, {}},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one set of defaults, so both keys are cleared to keep a value from the
        // case before out of this one.
        m_defaults.remove(SidebarConfiguration::orderKey);
        m_defaults.remove(SidebarConfiguration::hiddenKey);
        if (c.order.isValid())
            m_defaults.set(SidebarConfiguration::orderKey, c.order);
        if (c.hidden.isValid())
            m_defaults.set(SidebarConfiguration::hiddenKey, c.hidden);
        // Taken after the setup writes and before load(), so the comparison below sees just what
        // loading itself writes, which must be nothing.
        const qint64 writes = m_defaults.writeCount();
        auto configuration = load();
        EXPECT_EQ(configuration->sectionOrder(), c.expectedOrder);
        EXPECT_EQ(configuration->hiddenSections(), c.expectedHidden);
        EXPECT_EQ(m_defaults.writeCount(), writes);
    }
    EXPECT_EQ(m_posts, 0);
}

TEST_F(SidebarConfigurationTest, EveryChangeWritesBothKeysAndAnnounces)
{
    auto configuration = load();
    configuration->setHidden(true, S::tags);
    EXPECT_EQ(m_posts, 1);
    EXPECT_EQ(stored(SidebarConfiguration::hiddenKey), QStringList{"Tags"});
    EXPECT_EQ(stored(SidebarConfiguration::orderKey).size(), 6);

    configuration->setHidden(true, S::tags);
    EXPECT_EQ(m_posts, 2) << "hiding a hidden section still saves and posts";

    configuration->setHidden(false, S::tags);
    // Showing the last hidden section stores an empty array and doesn't remove the key.
    EXPECT_EQ(m_defaults.typeOf(SidebarConfiguration::hiddenKey), UserDefaults::StoredType::array);
    EXPECT_TRUE(stored(SidebarConfiguration::hiddenKey).isEmpty());

    configuration->resetToDefaults();
    EXPECT_EQ(m_posts, 4) << "resetting the default still saves and posts";
    EXPECT_EQ(configuration->sectionOrder(), kDefaultOrder);

    // The stored form reads back the same.
    configuration->setHidden(true, S::devices);
    // Connections stand at index 4, so an offset of -2 exchanges them with recentFolders at index
    // 2. The stored order then differs from the default, and the reload can't pass by falling back
    // to it.
    configuration->move(S::connections, -2);
    auto reloaded = load();
    EXPECT_EQ(reloaded->sectionOrder(), configuration->sectionOrder());
    EXPECT_EQ(reloaded->hiddenSections(), configuration->hiddenSections());
}

struct MoveCase
{
    const char* name;
    QList<S> start;
    QSet<S> hidden;
    S section;
    int offset;
    // Chooses between the two ways to move: false calls move(), which counts places in the full
    // order, and true calls moveAmongVisible(), which counts visible sections alone.
    bool amongVisible;
    QList<S> expected;
    bool posts;
};

TEST_F(SidebarConfigurationTest, Moves)
{
    const QList<S> tail{S::recentFolders, S::connections, S::savedSearches};
    // With devices, tags (hidden), bookmarks as the start, move() by +1 exchanges devices with
    // tags, and the visible order stays the same. moveAmongVisible() by +1 takes devices out and
    // puts it right after bookmarks, giving tags, bookmarks, devices; an exchange would give
    // bookmarks, tags, devices. A move past an end, or of a hidden section among the visible ones,
    // is dropped without a write or a post.
    const QList<MoveCase> cases{
        {"first up", kDefaultOrder, {}, S::devices, -1, false, kDefaultOrder, false},
        {"last down", kDefaultOrder, {}, S::savedSearches, +1, false, kDefaultOrder, false},
        {"one place up", kDefaultOrder, {}, S::bookmarks, -1, false,
         {S::bookmarks, S::devices, S::recentFolders, S::tags, S::connections, S::savedSearches}, true},
        {"a larger offset exchanges only the two", kDefaultOrder, {}, S::devices, 3, false,
         {S::tags, S::bookmarks, S::recentFolders, S::devices, S::connections, S::savedSearches}, true},
        {"down past a hidden one", QList<S>{S::devices, S::tags, S::bookmarks} + tail, {S::tags}, S::devices, +1, false,
         QList<S>{S::tags, S::devices, S::bookmarks} + tail, true},
        {"among visible skips the hidden", QList<S>{S::devices, S::tags, S::bookmarks} + tail, {S::tags}, S::bookmarks,
         -1, true, QList<S>{S::bookmarks, S::devices, S::tags} + tail, true},
        {"among visible down lands after the neighbour", QList<S>{S::devices, S::tags, S::bookmarks} + tail,
         {S::tags}, S::devices, +1, true, QList<S>{S::tags, S::bookmarks, S::devices} + tail, true},
        {"a hidden section among visible", kDefaultOrder, {S::tags}, S::tags, -1, true, kDefaultOrder, false},
        {"past the first visible", kDefaultOrder, {S::devices}, S::bookmarks, -1, true, kDefaultOrder, false},
        {"past the last visible", kDefaultOrder, {}, S::savedSearches, +1, true, kDefaultOrder, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList order;
        for (S section : c.start)
            order.append(toRaw(section));
        QVariantList hidden;
        for (S section : c.hidden)
            hidden.append(toRaw(section));
        m_defaults.set(SidebarConfiguration::orderKey, order);
        m_defaults.set(SidebarConfiguration::hiddenKey, hidden);
        auto configuration = load();
        // m_posts keeps counting across the cases, so each case compares with the value just
        // before its own move.
        const int before = m_posts;
        const qint64 writes = m_defaults.writeCount();
        if (c.amongVisible)
            configuration->moveAmongVisible(c.section, c.offset);
        else
            configuration->move(c.section, c.offset);
        EXPECT_EQ(configuration->sectionOrder(), c.expected);
        EXPECT_EQ(m_posts - before, c.posts ? 1 : 0);
        if (!c.posts)
            EXPECT_EQ(m_defaults.writeCount(), writes);
    }
}

TEST_F(SidebarConfigurationTest, HidingEverySectionLeavesNoneVisible)
{
    auto configuration = load();
    for (S section : allSidebarSections())
        configuration->setHidden(true, section);
    EXPECT_TRUE(configuration->visibleSections().isEmpty());
    EXPECT_EQ(configuration->sectionOrder(), kDefaultOrder);
}

// These titles are what the defaults store, so their spelling and case are part of the stored
// format.
TEST(SidebarSectionTest, RawValuesMatchExactly)
{
    EXPECT_EQ(toRaw(S::recentFolders), "Recent Folders");
    EXPECT_EQ(sidebarSectionFromRaw("Saved Searches"), S::savedSearches);
    EXPECT_EQ(sidebarSectionFromRaw("saved searches"), std::nullopt);
    EXPECT_EQ(allSidebarSections(), kDefaultOrder);
}

TEST(SidebarItemTest, IdsFollowTheirType)
{
    namespace T = SidebarItemType;
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // The ids are built from what identifies the row, not from its label: a device, bookmark or
    // recent folder uses its path, a connection its type and name without the host. The saved
    // search's UUID appears in upper case without braces, unlike the text QUuid::toString() gives
    // by default.
    const QList<QPair<T::Value, QString>> cases{
        {T::Header{"Work"}, "header-Work"},
        {T::Device{"/media/Backup", "Backup", "drive-harddisk"}, "device-/media/Backup"},
        {T::Bookmark{"/home/me/a b", "a b"}, "bookmark-/home/me/a b"},
        {T::RecentFolder{"/tmp", "tmp"}, "recent-/tmp"},
        {T::Tag{"Red", "#ff3b30"}, "tag-Red"},
        {T::Connection{"sftp", "build-box", {{"host", "example.org"}}}, "connection-sftp-build-box"},
        {T::SavedSearch{uuid, "Logs"}, "saved-search-0F8FAD5B-D9CB-469F-A165-70867728950E"},
    };
    for (const auto& [type, id] : cases) {
        const SidebarItem item(type);
        EXPECT_EQ(item.id(), id);
    }
}

}  // namespace
