/*
 * Checks that the search history and the saved searches keep their lists as JSON in UserDefaults
 * and read them back. A test works through one store, then looks at the raw stored value or opens
 * a second store on the same defaults to see what was really saved. Other tests write long,
 * unsorted or damaged lists first and open a store on them. The two stores treat unreadable data
 * differently: the history overwrites it at the next add, while the saved searches first copy it
 * to a backup key.
 */
#include "Quillmast/model/search/SavedSearchManager.h"
#include "Quillmast/model/search/SearchHistory.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SearchStoresTest : public ::testing::Test
{
protected:
    std::unique_ptr<UserDefaults> makeDefaults() const
    {
        return std::make_unique<UserDefaults>(m_dir(QStringLiteral("defaults.json")));
    }

    // Dereferences the stored data, so the key must hold bytes. Text that is not a JSON array
    // comes back as an empty array, so a size check also catches a broken save.
    QJsonArray stored(const QString& key) const
    {
        return QJsonDocument::fromJson(*m_defaults->data(key)).array();
    }

    // Of the three flags only the one for regex is set, so swapped flags would show in the stored
    // object.
    SavedSearch saved(const QString& name, const QString& query = QStringLiteral("q"))
    {
        return {QUuid::createUuid(), name, query, QStringLiteral("Deep Search"), false, true, false, {QStringLiteral("txt")}};
    }

    QStringList names(const SavedSearchManager& manager) const
    {
        QStringList all;
        for (const SavedSearch& search : manager.searches())
            all.append(search.name);
        return all;
    }

    // Must stay above m_defaults, whose initialiser calls makeDefaults() and needs the folder to
    // exist.
    test::TempDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults = makeDefaults();
};

// QUuid::toString() gives lower case and braces by default; the stored form has upper case and no
// braces.
const QRegularExpression kUpperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

TEST_F(SearchStoresTest, HistoryStoresItsEntriesInTheirJsonForm)
{
    SearchHistory history(*m_defaults);
    history.addEntry(QStringLiteral("notes"), QStringLiteral("/home/u"), SearchMode::deep, 7);
    const QJsonArray array = stored(QStringLiteral("SearchHistory"));
    ASSERT_EQ(array.size(), 1);
    const QJsonObject object = array[0].toObject();
    // QJsonObject lists its keys alphabetically, so this checks the set of keys and not the order
    // of writing.
    EXPECT_EQ(object.keys(), (QStringList{"id", "mode", "path", "query", "resultCount", "timestamp"}));
    EXPECT_TRUE(kUpperUuid.match(object[QStringLiteral("id")].toString()).hasMatch());
    EXPECT_EQ(object[QStringLiteral("mode")].toString(), QStringLiteral("Deep Search"));
    EXPECT_EQ(object[QStringLiteral("resultCount")].toInteger(), 7);
    // 978307200 is the start of 2001 in UTC, counted in Unix seconds. Stored timestamps count from
    // there, and the minute of tolerance below allows for a slow run.
    const double expected = double(QDateTime::currentSecsSinceEpoch() - 978307200);
    EXPECT_NEAR(object[QStringLiteral("timestamp")].toDouble(), expected, 60.0);
    // No line break means the compact JSON form.
    EXPECT_FALSE(m_defaults->data(QStringLiteral("SearchHistory"))->contains('\n'));

    SearchHistory reread(*m_defaults);
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries()[0].id, history.entries()[0].id);
    EXPECT_EQ(reread.entries()[0].timestamp.toSecsSinceEpoch(), history.entries()[0].timestamp.toSecsSinceEpoch());
}

// An entry is replaced only if both query and folder match, with case: "a" in "/y" and "A" in "/x"
// are entries of their own. After four adds the oldest, "a" in "/x", is at index 3. Adding it
// again removes it there and puts a new entry with a new id at the front, so the size stays 4 and
// the empty query moves to index 1.
TEST_F(SearchStoresTest, HistoryReplacesTheSameQueryAndFolderAtTheFront)
{
    SearchHistory history(*m_defaults);
    QSignalSpy changes(&history, &SearchHistory::entriesChanged);
    history.addEntry(QStringLiteral("a"), QStringLiteral("/x"), SearchMode::spotlight, 1);
    history.addEntry(QStringLiteral("a"), QStringLiteral("/y"), SearchMode::spotlight, 1);
    history.addEntry(QStringLiteral("A"), QStringLiteral("/x"), SearchMode::spotlight, 1);
    history.addEntry(QString(), QStringLiteral("/x"), SearchMode::spotlight, 0);
    const QUuid oldId = history.entries()[3].id;
    history.addEntry(QStringLiteral("a"), QStringLiteral("/x"), SearchMode::hybrid, 9);
    ASSERT_EQ(history.entries().size(), 4u);
    EXPECT_EQ(history.entries()[0].mode, QStringLiteral("Hybrid"));
    EXPECT_EQ(history.entries()[0].resultCount, 9);
    EXPECT_NE(history.entries()[0].id, oldId);
    EXPECT_EQ(history.entries()[1].query, QString());
    // Five adds give ten signals, so observers must expect more than one signal for an add.
    EXPECT_EQ(changes.count(), 10);
}

TEST_F(SearchStoresTest, HistoryKeepsFiftyButLoadsLongerStoredLists)
{
    QJsonArray sixty;
    // The additional "extra" key must not keep an entry from loading.
    for (int i = 0; i < 60; ++i)
        sixty.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                                 {"query", QString::number(i)}, {"path", "/p"}, {"mode", "Spotlight"},
                                 {"timestamp", 700000000.5}, {"resultCount", i}, {"extra", true}});
    m_defaults->set(QStringLiteral("SearchHistory"), QJsonDocument(sixty).toJson(QJsonDocument::Compact));
    SearchHistory history(*m_defaults);
    EXPECT_EQ(history.entries().size(), 60u);
    // The limit is applied on adding and not on loading. The new entry goes to the front and 49 of
    // the stored ones remain, "0" to "48", so index 49 holds "48".
    history.addEntry(QStringLiteral("new"), QStringLiteral("/p"), SearchMode::deep, 0);
    ASSERT_EQ(history.entries().size(), 50u);
    EXPECT_EQ(history.entries()[0].query, QStringLiteral("new"));
    EXPECT_EQ(history.entries()[49].query, QStringLiteral("48"));
}

// One bad entry makes the whole list unreadable. The first sample lacks resultCount, the second
// has an invalid id, the third is no JSON and the fourth is an object where an array is needed.
TEST_F(SearchStoresTest, HistoryIgnoresAStoredListThatDoesNotDecode)
{
    const QByteArray missingCount = R"([{"id":"0E6C8D6B-8C1B-4F0C-9F6A-3A2B1C0D9E8F","query":"q","path":"/p","mode":"Hybrid","timestamp":1.0}])";
    const QByteArray badUuid = R"([{"id":"nope","query":"q","path":"/p","mode":"Hybrid","timestamp":1.0,"resultCount":1}])";
    for (const QByteArray& bytes : {missingCount, badUuid, QByteArray("not json"), QByteArray("{}")}) {
        m_defaults->set(QStringLiteral("SearchHistory"), bytes);
        SearchHistory history(*m_defaults);
        EXPECT_TRUE(history.entries().empty()) << bytes.constData();
        // Loading alone leaves the stored bytes as they are; only the add below replaces them.
        EXPECT_EQ(*m_defaults->data(QStringLiteral("SearchHistory")), bytes);
        history.addEntry(QStringLiteral("q"), QStringLiteral("/p"), SearchMode::deep, 1);
        EXPECT_EQ(stored(QStringLiteral("SearchHistory")).size(), 1);
    }
}

TEST_F(SearchStoresTest, HistoryRemovalAndClearingStillSave)
{
    SearchHistory history(*m_defaults);
    history.addEntry(QStringLiteral("q"), QStringLiteral("/p"), SearchMode::deep, 1);
    // Same query, folder and mode as the stored entry but with its own id. Removal goes by id, so
    // nothing is removed.
    SearchHistoryEntry stranger = SearchHistoryEntry::make(QStringLiteral("q"), QStringLiteral("/p"), SearchMode::deep, 1);
    history.removeEntry(stranger);
    EXPECT_EQ(history.entries().size(), 1u);
    history.removeEntry(history.entries()[0]);
    EXPECT_TRUE(history.entries().empty());
    history.addEntry(QStringLiteral("q"), QStringLiteral("/p"), SearchMode::deep, 1);
    history.clearHistory();
    // Clearing saves an empty array and does not remove the key.
    EXPECT_EQ(*m_defaults->data(QStringLiteral("SearchHistory")), QByteArray("[]"));
    EXPECT_TRUE(SearchHistory(*m_defaults).entries().empty());
}

TEST_F(SearchStoresTest, SavedSearchesAreStoredInTheirJsonForm)
{
    SavedSearchManager manager(*m_defaults);
    QSignalSpy changes(&manager, &SavedSearchManager::savedSearchesDidChange);
    manager.add(saved(QStringLiteral("Logs")));
    EXPECT_EQ(changes.count(), 1);
    const QJsonObject object = stored(QStringLiteral("savedSearches"))[0].toObject();
    EXPECT_EQ(object.keys(), (QStringList{"caseSensitive", "contentSearch", "fileTypes", "id", "mode", "name", "query",
                                          "useRegex"}));
    EXPECT_TRUE(kUpperUuid.match(object[QStringLiteral("id")].toString()).hasMatch());
    EXPECT_EQ(object[QStringLiteral("fileTypes")].toArray(), QJsonArray{"txt"});
    EXPECT_TRUE(object[QStringLiteral("useRegex")].toBool());

    SavedSearchManager reread(*m_defaults);
    ASSERT_EQ(reread.searches().size(), 1u);
    EXPECT_EQ(reread.searches()[0].id, manager.searches()[0].id);
    EXPECT_EQ(reread.searches()[0].fileTypes, QStringList{"txt"});
}

// "Big files" replaces "big FILES" because names are compared without case, while accents do
// count, so "Resume" and its accented form both stay. Sorting ignores case too: by character codes
// "Big files" would come before "banana".
TEST_F(SearchStoresTest, SavedSearchesAreOnePerNameIgnoringCaseAndSorted)
{
    SavedSearchManager manager(*m_defaults);
    manager.add(saved(QStringLiteral("cherry")));
    manager.add(saved(QStringLiteral("banana")));
    manager.add(saved(QStringLiteral("Apple")));
    manager.add(saved(QStringLiteral("big FILES"), QStringLiteral("old")));
    manager.add(saved(QStringLiteral("Big files"), QStringLiteral("new")));
    manager.add(saved(QStringLiteral("R\u00e9sum\u00e9")));
    manager.add(saved(QStringLiteral("Resume")));
    EXPECT_EQ(names(manager), (QStringList{"Apple", "banana", "Big files", "cherry", "Resume", "R\u00e9sum\u00e9"}));
    EXPECT_EQ(manager.find(QStringLiteral("Big files"))->query, QStringLiteral("new"));
    // Looking up a name is stricter than adding one: case must match. Composed and decomposed
    // accents still count as the same name, as the next check shows.
    EXPECT_FALSE(manager.find(QStringLiteral("big files")));
    EXPECT_TRUE(manager.find(QStringLiteral("Re\u0301sume\u0301")));
}

TEST_F(SearchStoresTest, RemovingAnUnknownIdStillSavesAndAnnounces)
{
    SavedSearchManager manager(*m_defaults);
    manager.add(saved(QStringLiteral("a")));
    // Removes the stored list behind the manager's back, so that the save made by remove() can be
    // seen. The list is written again from memory with its one search.
    m_defaults->remove(QStringLiteral("savedSearches"));
    QSignalSpy changes(&manager, &SavedSearchManager::savedSearchesDidChange);
    manager.remove(QUuid::createUuid());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(stored(QStringLiteral("savedSearches")).size(), 1);
    manager.remove(manager.searches()[0].id);
    EXPECT_TRUE(manager.searches().empty());
}

// Loading neither sorts nor removes equal names. The add sorts the list but replaces only searches
// with the added name, so both "zeta" entries stay. A list that could be read leaves no backup.
TEST_F(SearchStoresTest, AStoredListLoadsUnchangedAndTheNextAddSortsIt)
{
    QJsonArray list;
    for (const char* name : {"zeta", "alpha", "zeta"})
        list.append(saved(QString::fromUtf8(name)).toJson());
    m_defaults->set(QStringLiteral("savedSearches"), QJsonDocument(list).toJson(QJsonDocument::Compact));
    SavedSearchManager manager(*m_defaults);
    EXPECT_EQ(names(manager), (QStringList{"zeta", "alpha", "zeta"}));
    manager.add(saved(QStringLiteral("beta")));
    EXPECT_EQ(names(manager), (QStringList{"alpha", "beta", "zeta", "zeta"}));
    EXPECT_FALSE(m_defaults->contains(QStringLiteral("savedSearches.unreadable")));
}

TEST_F(SearchStoresTest, AnUnreadableSavedListSurvivesUnderItsBackupKey)
{
    QJsonObject object = saved(QStringLiteral("kept")).toJson();
    object.remove(QStringLiteral("contentSearch"));
    const QByteArray damaged = QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Compact);
    // Three kinds of unreadable value: an entry without a required key, a text where bytes are
    // expected, and an entry with nothing but an id that has no dashes. The backup must equal the
    // original QVariant, not just its text.
    for (const QVariant& value : {QVariant(damaged), QVariant(QStringLiteral("text, not bytes")),
                                  QVariant(QByteArray(R"([{"id":"0E6C8D6B8C1B4F0C9F6A3A2B1C0D9E8F"}])"))}) {
        // Clears the backup of the previous round, which could otherwise hide a missing one.
        m_defaults->remove(QStringLiteral("savedSearches.unreadable"));
        m_defaults->set(QStringLiteral("savedSearches"), value);
        SavedSearchManager manager(*m_defaults);
        EXPECT_TRUE(manager.searches().empty());
        // Opening the manager changes nothing in the store. The copy is made at the first add,
        // before the new list takes over the key.
        EXPECT_EQ(m_defaults->value(QStringLiteral("savedSearches")), value);
        manager.add(saved(QStringLiteral("new")));
        EXPECT_EQ(m_defaults->value(QStringLiteral("savedSearches.unreadable")), value);
        EXPECT_EQ(stored(QStringLiteral("savedSearches")).size(), 1);
        // A second save must not copy again, or the good list just written would replace the
        // rescued data.
        manager.add(saved(QStringLiteral("newer")));
        EXPECT_EQ(m_defaults->value(QStringLiteral("savedSearches.unreadable")), value);
    }
}

}  // namespace
