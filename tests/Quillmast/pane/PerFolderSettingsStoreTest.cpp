/*
 * Checks the memory of view settings per folder at two levels: the Entry record's JSON form on its
 * own, and the store that keeps a map of such entries under one key of a UserDefaults file. The
 * store tests share a fixture that owns a temporary defaults file and reads back what was written,
 * as parsed JSON, as names in written order or as file bytes. Several tests seed the key before
 * they build the store, to show how it takes in unreadable, full and oversized maps. The member
 * order of the stored text carries the order of use, which decides what is dropped at the limit.
 */
#include "Quillmast/model/pane/PerFolderSettingsStore.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Entry = PerFolderSettingsStore::Entry;

// Spelled out here, so a store that wrote under another key would leave storedMap() empty and fail
// the tests that read it.
const QString kStorageKey = QStringLiteral("quillmastPerFolderSettings");

// --- the entry record ---

struct EntryCase
{
    const char* name;
    // A single JSON value, not a whole document; the test adds the brackets that make it one.
    QByteArray json;
    // No value means that fromJson() refuses the JSON, while Entry{} means that it is accepted
    // with nothing set.
    std::optional<Entry> expected;
};

// GoogleTest finds this by argument-dependent lookup and labels a case by its name; otherwise it
// would print the struct's raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PerFolderEntryDecoding : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(PerFolderEntryDecoding, ReadsEachMemberOnlyWhenPresentAndRefusesWrongTypes)
{
    // QJsonDocument takes only an object or an array at the top level, so a bare "Name" or null
    // would not parse. Wrapped as ["Name"], it comes back intact through at(0).
    const QJsonValue value = QJsonDocument::fromJson("[" + GetParam().json + "]").array().at(0);
    EXPECT_EQ(Entry::fromJson(value), GetParam().expected);
}

// One member of a wrong type refuses the whole entry, but null and unknown members are passed
// over. Numbers are not bent to fit: 0.5 is no view mode and 1 is no flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerFolderEntryDecoding,
    ::testing::Values(
        EntryCase{"empty object", "{}", Entry{}},
        EntryCase{"sort key alone", R"({"sortKey":"Kind"})",
                  Entry{"Kind", std::nullopt, std::nullopt, std::nullopt}},
        EntryCase{"all four",
                  R"({"sortKey":"Size","sortOrder":"descending","viewMode":3,"showHiddenFiles":false})",
                  Entry{"Size", "descending", 3, false}},
        EntryCase{"null members are absent", R"({"sortKey":null,"viewMode":null,"showHiddenFiles":true})",
                  Entry{std::nullopt, std::nullopt, std::nullopt, true}},
        EntryCase{"other members ignored", R"({"groupBy":"Kind","viewMode":1})",
                  Entry{std::nullopt, std::nullopt, 1, std::nullopt}},
        EntryCase{"view mode as text", R"({"viewMode":"1"})", std::nullopt},
        EntryCase{"view mode not whole", R"({"viewMode":0.5})", std::nullopt},
        EntryCase{"hidden flag as a number", R"({"showHiddenFiles":1})", std::nullopt},
        EntryCase{"sort order as a number", R"({"sortOrder":0})", std::nullopt},
        EntryCase{"sort key as a list", R"({"sortKey":["Name"]})", std::nullopt},
        EntryCase{"not an object", R"("Name")", std::nullopt}, EntryCase{"null", "null", std::nullopt}));

TEST(PerFolderEntry, WritesOnlyTheFieldsThatAreSet)
{
    EXPECT_EQ(Entry{}.toJson(), QJsonObject{});
    // A hidden flag of false is a set value and has to be written; only an unset field is left
    // out.
    EXPECT_EQ((Entry{"Kind", std::nullopt, std::nullopt, false}.toJson()),
              (QJsonObject{{"sortKey", "Kind"}, {"showHiddenFiles", false}}));
    const Entry full{"Date", "ascending", 2, true};
    EXPECT_EQ(Entry::fromJson(full.toJson()), full);
}

// --- the store ---

// A stored map text listing the paths in the given order, each remembering
// the icon view.
QByteArray mapOf(const QStringList& paths)
{
    // Put together as text because QJsonObject sorts its keys and would lose the given order.
    // Paths go in unescaped, so they must hold no quotes or backslashes. The paths /b and /a give
    // {"/b":{"viewMode":1},"/a":{"viewMode":1}}.
    QStringList members;
    for (const QString& path : paths)
        members.append(QStringLiteral("\"%1\":{\"viewMode\":1}").arg(path));
    return "{" + members.join(QLatin1Char(',')).toUtf8() + "}";
}

// Counts from zero: numbered(3) gives /f0, /f1 and /f2, so the last path carries count - 1.
QStringList numbered(int count, const QString& prefix = QStringLiteral("/f"))
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(prefix + QString::number(i));
    return paths;
}

class PerFolderSettingsStoreTest : public ::testing::Test
{
protected:
    // A missing key and text that does not parse both come out as an empty object. Key order is
    // lost here; storedOrder() is for that.
    QJsonObject storedMap() const
    {
        return QJsonDocument::fromJson(m_defaults.data(kStorageKey).value_or(QByteArray())).object();
    }
    // The member names of the stored map text, in their written order.
    QStringList storedOrder() const
    {
        QStringList names;
        const QString text = QString::fromUtf8(m_defaults.data(kStorageKey).value_or(QByteArray()));
        // Matches a quoted name followed directly by a colon and an opening brace. An inner
        // "viewMode":1 is skipped because its value is no object. This relies on compact JSON,
        // without a space after the colon, and on names without quotes.
        static const QRegularExpression member(QStringLiteral("\"([^\"]*)\":\\{"));
        for (auto it = member.globalMatch(text); it.hasNext();)
            names.append(it.next().captured(1));
        return names;
    }
    // Flushes first, so that the bytes read include what was set just before. A file that cannot
    // be opened reads as empty.
    QByteArray fileBytes() const
    {
        m_defaults.flush();
        QFile file(m_defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before m_defaults, whose initializer needs it, and so destroyed after it: the
    // folder outlasts the defaults that write into it.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
};

TEST_F(PerFolderSettingsStoreTest, SettersKeepTheOtherFieldsAndWriteThroughToTheFile)
{
    PerFolderSettingsStore store(m_defaults);
    store.setSort("Kind", "descending", "/a");
    store.setViewMode(2, "/a");
    store.setHidden(true, "/a");
    // Replaces both sort fields at once; the view mode and hidden flag set in between have to come
    // through unchanged.
    store.setSort("Size", "ascending", "/a");
    store.setHidden(false, "/b");
    EXPECT_EQ(store.entry("/a"), (Entry{"Size", "ascending", 2, true}));
    EXPECT_EQ(store.entry("/b"), (Entry{std::nullopt, std::nullopt, std::nullopt, false}));
    EXPECT_EQ(store.entry("/c"), std::nullopt);

    // The defaults file keeps the map as a data value.
    const QJsonObject file = QJsonDocument::fromJson(fileBytes()).object();
    // A data value is kept as an object with a type name and base64 text, so the map is reached by
    // parsing twice: the file first, then the decoded bytes.
    const QJsonObject stored = file.value(kStorageKey).toObject();
    EXPECT_EQ(stored.value("type").toString(), "data");
    const QByteArray json = QByteArray::fromBase64(stored.value("value").toString().toLatin1());
    EXPECT_EQ(QJsonDocument::fromJson(json).object(),
              (QJsonObject{{"/a",
                            QJsonObject{{"sortKey", "Size"},
                                        {"sortOrder", "ascending"},
                                        {"viewMode", 2},
                                        {"showHiddenFiles", true}}},
                           {"/b", QJsonObject{{"showHiddenFiles", false}}}}));

    // Opens the same file a second time, which works because fileBytes() above has already flushed
    // it.
    UserDefaults reread(m_defaults.filePath());
    PerFolderSettingsStore loaded(reread);
    EXPECT_EQ(loaded.entry("/a"), (Entry{"Size", "ascending", 2, true}));
    EXPECT_EQ(loaded.entry("/b"), store.entry("/b"));
}

TEST_F(PerFolderSettingsStoreTest, AnyFolderNameSurvivesTheRoundTrip)
{
    // Covers quotes, a backslash and control characters, which JSON must escape, then letters
    // beyond ASCII and JSON's own punctuation.
    const QStringList paths{"/a \"quoted\" name", "/back\\slash", "/ü/€/日本", "/x,{y}:[z]",
                            "/tab\tand\nline"};
    PerFolderSettingsStore store(m_defaults);
    // Each folder gets its index as view mode, so two names that ran together would show up as a
    // wrong number.
    for (int i = 0; i < paths.size(); ++i)
        store.setViewMode(i, paths.at(i));
    PerFolderSettingsStore loaded(m_defaults);
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ(loaded.entry(paths.at(i)), (Entry{std::nullopt, std::nullopt, i, std::nullopt})) << i;
}

// All three setters have to ignore the empty path so fully that not even the key is created.
TEST_F(PerFolderSettingsStoreTest, AnEmptyPathIsNeverStored)
{
    PerFolderSettingsStore store(m_defaults);
    store.setSort("Name", "ascending", "");
    store.setViewMode(1, "");
    store.setHidden(true, "");
    EXPECT_FALSE(m_defaults.contains(kStorageKey));
    EXPECT_EQ(store.entry(""), std::nullopt);
}

TEST_F(PerFolderSettingsStoreTest, RemovingWritesOnlyWhenTheFolderHadAnEntryAndClearingStoresAnEmptyMap)
{
    PerFolderSettingsStore store(m_defaults);
    store.setViewMode(1, "/a");
    store.setViewMode(2, "/b");
    const QByteArray before = fileBytes();
    store.removeEntry("/missing");
    EXPECT_EQ(fileBytes(), before);

    store.removeEntry("/a");
    EXPECT_EQ(store.entry("/a"), std::nullopt);
    EXPECT_EQ(storedMap().keys(), QStringList{"/b"});

    store.clear();
    // Clearing leaves the key in place with an empty object as its value rather than removing it.
    EXPECT_EQ(m_defaults.data(kStorageKey), QByteArray("{}"));
    EXPECT_EQ(store.entry("/b"), std::nullopt);
}

// The number 1 does not count as true, though a QVariant would convert it. The same store sees
// both changes of the flag, so the answer must not be fixed when the store is built.
TEST_F(PerFolderSettingsStoreTest, IsEnabledOnlyByATrueFlag)
{
    PerFolderSettingsStore store(m_defaults);
    EXPECT_FALSE(store.isEnabled());
    m_defaults.set("rememberPerFolderSort", 1);
    EXPECT_FALSE(store.isEnabled());
    m_defaults.set("rememberPerFolderSort", true);
    EXPECT_TRUE(store.isEnabled());
}

struct UnreadableCase
{
    const char* name;
    // A QVariant, so that a case can hold text as well as bytes; it is set under the key
    // unchanged.
    QVariant stored;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UnreadablePerFolderMap : public PerFolderSettingsStoreTest,
                               public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadablePerFolderMap, ReadsAsEmptyAndStaysUntilTheFirstChange)
{
    m_defaults.set(kStorageKey, GetParam().stored);
    PerFolderSettingsStore store(m_defaults);
    // Some cases hold a perfectly good "/good" entry, yet one bad member beside it makes the whole
    // map read as empty.
    EXPECT_EQ(store.entry("/good"), std::nullopt);
    // Removing a folder the store does not know must not write its empty map over the stored
    // value.
    store.removeEntry("/good");
    EXPECT_EQ(m_defaults.value(kStorageKey), GetParam().stored) << "nothing repaired on reading";

    // The first real change replaces the unreadable value, so only /new is left afterwards.
    store.setHidden(true, "/new");
    EXPECT_EQ(storedMap(), (QJsonObject{{"/new", QJsonObject{{"showHiddenFiles", true}}}}));
}

// The last case is a well-formed map, refused only because it is stored as a string and not as
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadablePerFolderMap,
    ::testing::Values(UnreadableCase{"not JSON", QByteArray("{\"/good\":")},
                      UnreadableCase{"an array", QByteArray(R"([{"/good":{}}])")},
                      UnreadableCase{"one mistyped member",
                                     QByteArray(R"({"/good":{"viewMode":1},"/bad":{"viewMode":"1"}})")},
                      UnreadableCase{"an entry that is no object",
                                     QByteArray(R"({"/good":{},"/bad":"Name"})")},
                      UnreadableCase{"text instead of data", QString(R"({"/good":{"viewMode":1}})")}));

// The writes give /b, /a, /c; the lookup moves /b to the end, and /d follows it. The result /a,
// /c, /b, /d is neither name order nor the order of first writing.
TEST_F(PerFolderSettingsStoreTest, TheStoredObjectListsFoldersFromLeastToMostRecentlyUsed)
{
    PerFolderSettingsStore store(m_defaults);
    store.setViewMode(0, "/b");
    store.setViewMode(0, "/a");
    store.setViewMode(0, "/c");
    ASSERT_TRUE(store.entry("/b"));
    store.setViewMode(0, "/d");
    EXPECT_EQ(storedOrder(), (QStringList{"/a", "/c", "/b", "/d"}));
}

// Uses of a full store before one more folder is written: "look:<path>"
// looks the folder up, "hide:<path>" updates it.
struct EvictionCase
{
    const char* name;
    // Reverses the seeded map, so that the highest number stands first and counts as the least
    // recently used.
    bool storedNewestFirst;
    QStringList uses;
    // Written after the uses. If the folder is already remembered, the map does not grow and
    // nothing is dropped.
    QString written;
    QStringList evicted;
};

void PrintTo(const EvictionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PerFolderEviction : public PerFolderSettingsStoreTest,
                          public ::testing::WithParamInterface<EvictionCase>
{
};

TEST_P(PerFolderEviction, DropsTheLeastRecentlyUsedFolderBeyondTheLimit)
{
    const EvictionCase& c = GetParam();
    // Fills the store exactly to its limit, so one new folder pushes one out. The name /f1999 in
    // the cases fits only a limit of 2000.
    QStringList paths = numbered(PerFolderSettingsStore::maxEntries);
    if (c.storedNewestFirst)
        std::reverse(paths.begin(), paths.end());
    m_defaults.set(kStorageKey, mapOf(paths));
    PerFolderSettingsStore store(m_defaults);
    for (const QString& use : c.uses) {
        // Both prefixes are five characters long, so mid(5) leaves the path. Whatever does not
        // start with "look:" is taken as an update.
        if (use.startsWith(QLatin1String("look:")))
            ASSERT_TRUE(store.entry(use.mid(5))) << use.toStdString();
        else
            store.setHidden(true, use.mid(5));
    }

    store.setSort("Kind", "ascending", c.written);
    const QJsonObject stored = storedMap();
    EXPECT_EQ(stored.size(), PerFolderSettingsStore::maxEntries);
    EXPECT_TRUE(stored.contains(c.written));
    QStringList evicted;
    // Walks the seeded names in number order, whichever way they were stored, so the expected
    // lists must be in number order too.
    for (const QString& path : numbered(PerFolderSettingsStore::maxEntries)) {
        if (!stored.contains(path))
            evicted.append(path);
    }
    EXPECT_EQ(evicted, c.evicted);
}

// In the fourth case /f0 and /f1 are both used and move to the end, which leaves /f2 as the oldest
// when /new arrives.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerFolderEviction,
    ::testing::Values(EvictionCase{"the first stored goes", false, {}, "/new", {"/f0"}},
                      EvictionCase{"stored order, not name order", true, {}, "/new", {"/f1999"}},
                      EvictionCase{"a lookup is a use", false, {"look:/f0"}, "/new", {"/f1"}},
                      EvictionCase{"an update is a use", false, {"hide:/f0", "look:/f1"}, "/new", {"/f2"}},
                      EvictionCase{"rewriting a remembered folder drops none", false, {}, "/f0", {}}));

TEST_F(PerFolderSettingsStoreTest, TheOrderOfUseSurvivesARestart)
{
    m_defaults.set(kStorageKey, mapOf(numbered(PerFolderSettingsStore::maxEntries)));
    {
        // The block ends this store before the next one is built on the same defaults, as a
        // restart would.
        PerFolderSettingsStore store(m_defaults);
        store.setViewMode(2, "/new1");  // drops /f0
        ASSERT_TRUE(store.entry("/f1"));
        store.setViewMode(2, "/new2");  // drops /f2
    }
    PerFolderSettingsStore store(m_defaults);
    // The first store left /f3 as the oldest, since /f0 and /f2 are gone and /f1 was renewed by
    // its lookup. A second store that forgot that lookup would drop /f1 here instead.
    store.setViewMode(2, "/new3");
    const QJsonObject stored = storedMap();
    EXPECT_EQ(stored.size(), PerFolderSettingsStore::maxEntries);
    for (const char* path : {"/f0", "/f2", "/f3"})
        EXPECT_FALSE(stored.contains(path)) << path;
    for (const char* path : {"/f1", "/f4", "/new1", "/new2", "/new3"})
        EXPECT_TRUE(stored.contains(path)) << path;
}

TEST_F(PerFolderSettingsStoreTest, AnOversizedStoredMapShrinksToTheLimitAtTheFirstWrite)
{
    // Seeds 2005 folders, /f0 to /f2004. Adding /new makes 2006, so the first write has to drop
    // six, /f0 to /f5, and /f6 is the oldest one kept.
    m_defaults.set(kStorageKey, mapOf(numbered(PerFolderSettingsStore::maxEntries + 5)));
    PerFolderSettingsStore store(m_defaults);
    EXPECT_TRUE(store.entry("/f2004")) << "loaded whole";
    store.setHidden(false, "/new");
    const QJsonObject stored = storedMap();
    EXPECT_EQ(stored.size(), PerFolderSettingsStore::maxEntries);
    EXPECT_TRUE(stored.contains("/new"));
    EXPECT_FALSE(stored.contains("/f5"));
    EXPECT_TRUE(stored.contains("/f6"));
}

}  // namespace
