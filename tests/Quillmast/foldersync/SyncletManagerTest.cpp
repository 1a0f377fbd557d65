/*
 * Checks how SyncletManager keeps a list of named presets as JSON in the user defaults and
 * announces changes to it. Tests that need stored presets write them to the defaults before they
 * build the manager, then add or remove and compare the list, the stored bytes and the number of
 * notifications. Two tables of cases cover adding to a filled list and starting from a value that
 * can't be read. The rest pins down the JSON format itself, in both directions.
 */
#include "Quillmast/model/foldersync/SyncletManager.h"

#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Both paths derive from the name, and the default id is created anew on each call, so two presets
// share an id only when one is passed in. The four flags are positional: equal, different, left
// only, right only.
Synclet preset(const QString& name, const QString& id = QUuid::createUuid().toString())
{
    return {QUuid::fromString(id),
            name,
            QStringLiteral("/a/") + name,
            QStringLiteral("/b/") + name,
            false,
            true,
            true,
            false};
}

class SyncletManagerTest : public ::testing::Test
{
protected:
    SyncletManagerTest()
        : m_defaults(m_dir(QStringLiteral("defaults.json")))
        , m_observer(m_center.addObserver(SyncletManager::syncletsDidChange, nullptr,
                                          [this](const Notification&) { ++m_posts; }))
    {
    }

    QStringList namesOf(const SyncletManager& manager) const
    {
        QStringList names;
        for (const Synclet& synclet : manager.synclets())
            names.append(synclet.name);
        return names;
    }

    test::ScopedHome m_home;
    test::TempDir m_dir;
    // Declared after m_dir, because the path of its file comes from there.
    UserDefaults m_defaults;
    NotificationCenter m_center;
    int m_posts = 0;
    // Declared last and so destroyed first, while the center and the counter used by its callback
    // still exist.
    NotificationToken m_observer;
};

TEST_F(SyncletManagerTest, NothingStoredIsAnEmptyListAndLoadingPostsNothing)
{
    SyncletManager manager(m_defaults, m_center);
    EXPECT_TRUE(manager.synclets().isEmpty());
    EXPECT_EQ(m_posts, 0);
}

// Names in stored are turned into presets before the manager is built; expectedNames is compared
// in order, so it checks sorting too.
struct AddCase
{
    const char* name;
    QStringList stored;
    Synclet added;
    QStringList expectedNames;
};

class SyncletAddTest : public SyncletManagerTest, public ::testing::WithParamInterface<AddCase>
{
};

// Has to stand above addCases: globals in one file are initialized from top to bottom, and the
// table uses this value.
const QString sharedId = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

// The name, compared without case, decides what is replaced; the id does not. "photos" takes the
// place of "Photos" despite a different id, while "Music" with the id of "Photos" is added beside
// it. Sorting ignores case as well: by plain character codes "Gamma" would come before "beta".
const AddCase addCases[] = {
    {"ANameDifferingInCaseReplaces", {"Photos", "Work"}, preset("photos"), {"photos", "Work"}},
    {"TheSameIdUnderAnotherNameKeepsBoth", {"Photos"}, preset("Music", sharedId), {"Music", "Photos"}},
    {"TheListIsSortedWhateverTheStoredOrder",
     {"zeta", "Alpha", "beta"},
     preset("Gamma"),
     {"Alpha", "beta", "Gamma", "zeta"}},
};

TEST_P(SyncletAddTest, AddReplacesByNameAndSorts)
{
    QList<Synclet> stored;
    // "Photos" gets the shared id so that the "Music" case really collides with it; other names
    // get random ids.
    for (const QString& name : GetParam().stored)
        stored.append(
            preset(name, name == QLatin1String("Photos") ? sharedId : QUuid::createUuid().toString()));
    m_defaults.set(SyncletManager::storageKey, Synclet::encode(stored));
    SyncletManager manager(m_defaults, m_center);
    manager.add(GetParam().added);
    EXPECT_EQ(namesOf(manager), GetParam().expectedNames);
    // Replacing an entry is one change, not a removal and an addition with a post each.
    EXPECT_EQ(m_posts, 1);
    // Reading the stored bytes back has to give the same presets in the same sorted order.
    EXPECT_EQ(Synclet::decode(*m_defaults.data(SyncletManager::storageKey)), manager.synclets());
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncletAddTest, ::testing::ValuesIn(addCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncletManagerTest, RemovingAnUnknownIdStillStoresAndPosts)
{
    SyncletManager manager(m_defaults, m_center);
    manager.add(preset("One"));
    manager.remove(QUuid::createUuid());
    EXPECT_EQ(namesOf(manager), QStringList{"One"});
    // One post for the addition and one for the removal that matched nothing.
    EXPECT_EQ(m_posts, 2);
    manager.remove(manager.synclets().first().id);
    EXPECT_TRUE(manager.synclets().isEmpty());
    // Removing the last preset stores an empty array; the key itself stays.
    EXPECT_EQ(*m_defaults.data(SyncletManager::storageKey), "[]");
}

TEST_F(SyncletManagerTest, TheStoredJsonIsExact)
{
    SyncletManager manager(m_defaults, m_center);
    // The id goes in lower case and is stored in upper case without braces. Keys are in
    // alphabetical order, there is no white space between them, and the arrow is written as its
    // three UTF-8 bytes rather than an escape. Alternating flags would reveal two neighbors being
    // swapped.
    manager.add({QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")), "Photos ⇄ Backup",
                 "/a/Photos", "/b/Backup", true, false, true, false});
    EXPECT_EQ(
        *m_defaults.data(SyncletManager::storageKey),
        QByteArray(
            "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"leftPath\":\"/a/Photos\","
            "\"name\":\"Photos \xe2\x87\x84 Backup\",\"rightPath\":\"/b/Backup\",\"showDifferent\":false,"
            "\"showEqual\":true,\"showLeftOnly\":true,\"showRightOnly\":false}]"));
}

struct DamagedCase
{
    const char* name;
    QByteArray stored;
};

class SyncletDamagedTest : public SyncletManagerTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// One bad entry or a wrong outer type spoils the whole value. "AKeyMissing" lacks showRightOnly,
// "AWrongType" has a number as its name, and "NotAnArray" is valid JSON but an object.
const DamagedCase damagedCases[] = {
    {"NotJson", "[{\"id\":"},
    {"AKeyMissing",
     "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"name\":\"n\",\"leftPath\":\"/a\","
     "\"rightPath\":\"/b\",\"showEqual\":true,\"showDifferent\":true,\"showLeftOnly\":true}]"},
    {"AWrongType",
     "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"name\":1,\"leftPath\":\"/a\","
     "\"rightPath\":\"/b\",\"showEqual\":true,\"showDifferent\":true,\"showLeftOnly\":true,"
     "\"showRightOnly\":true}]"},
    {"AnIdThatIsNoUuid",
     "[{\"id\":\"x\",\"name\":\"n\",\"leftPath\":\"/a\",\"rightPath\":\"/b\","
     "\"showEqual\":true,\"showDifferent\":true,\"showLeftOnly\":true,\"showRightOnly\":true}]"},
    {"NotAnArray", "{}"},
};

TEST_P(SyncletDamagedTest, ADamagedValueReadsAsNoneAndIsKeptBeforeTheNextChange)
{
    m_defaults.set(SyncletManager::storageKey, GetParam().stored);
    SyncletManager manager(m_defaults, m_center);
    EXPECT_TRUE(manager.synclets().isEmpty());
    // Loading alone must not overwrite the damaged value, or it would be lost before it could be
    // kept.
    EXPECT_EQ(*m_defaults.data(SyncletManager::storageKey), GetParam().stored);
    manager.add(preset("New"));
    // The first change moves the old bytes to a key of their own, unaltered, and the new list then
    // starts from empty.
    EXPECT_EQ(*m_defaults.data(SyncletManager::unreadableKey), GetParam().stored);
    EXPECT_EQ(namesOf(manager), QStringList{"New"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncletDamagedTest, ::testing::ValuesIn(damagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown key does no harm, whereas a missing one makes the value unreadable.
TEST_F(SyncletManagerTest, IdsAreReadInEitherCaseAndExtraKeysAreIgnored)
{
    const auto decoded = Synclet::decode("[{\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"name\":\"n\","
                                         "\"leftPath\":\"/a\",\"rightPath\":\"/b\","
                                         "\"showEqual\":true,\"showDifferent\":false,\"showLeftOnly\":true,"
                                         "\"showRightOnly\":false,\"extra\":1}]");
    // Decoding gives an optional, so the test has to end here on failure before the list is
    // accessed.
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first().id, QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    EXPECT_FALSE(decoded->first().showDifferent);
}

}  // namespace
