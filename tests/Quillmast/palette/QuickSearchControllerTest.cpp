/*
 * Exercises the search panel's controller in its two modes: filtering the items it was given by
 * name, and searching the subtree through the pane's provider. A small folder is filtered within
 * the call, while a big one goes to a worker and a subtree search streams its results in, so those
 * tests run the event loop until the controller says it is done. A newer query replaces a running
 * one, whose results must not appear. A scripted provider stands in for a server and records each
 * request.
 */
#include "Quillmast/model/palette/QuickSearchController.h"

#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>

namespace quickSearchControllerTest {

namespace {

QList<FileItem> itemsNamed(const QStringList& names)
{
    QList<FileItem> items;
    for (const QString& name : names)
        items.append(test::fileItem(name, 1, false, QStringLiteral("/data")));
    return items;
}

QStringList namesOf(const QList<FileItem>& items)
{
    QStringList names;
    for (const FileItem& item : items)
        names.append(item.name());
    // Sorting makes the comparison independent of result order. Capitals sort before small
    // letters, so "README.md" comes before "readme-old.txt".
    names.sort();
    return names;
}

QStringList namesOf(const QuickSearchController& search)
{
    QList<FileItem> items;
    for (int row = 0; row < search.resultCount(); ++row)
        items.append(search.resultAt(row));
    return namesOf(items);
}

// A server that answers searches from its own script and says what it was asked.
class SearchingServer : public test::FakeListingProvider
{
public:
    // The result limit is only noted, not obeyed: the whole script is sent whatever maxResults
    // says. That leaves it to the controller to stop at its own limit.
    AsyncStream<FileItem> search(const QString& query, const QString& in,
                                 const SearchOptions& options) override
    {
        {
            // The lock covers only the record of requests, so a test can read it while searches
            // may run on another thread.
            std::lock_guard lock(m_mutex);
            m_asked.append(query + " in " + in + (options.recursive ? " recursive" : "")
                           + (options.caseSensitive ? " case" : "") + " max "
                           + QString::number(options.maxResults));
        }
        auto [stream, continuation] = AsyncStream<FileItem>::make();
        for (const FileItem& item : m_results)
            continuation.yield(item);
        // Everything is queued and the stream ended before it is returned, so a reader never waits
        // for more.
        continuation.finish();
        return stream;
    }

    QStringList asked() const
    {
        // The copy is made under the lock, so the caller's list does not change when a later
        // search is recorded.
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

    // Read without the lock, so a test must fill it before it starts a search.
    QList<FileItem> m_results;

private:
    mutable std::mutex m_mutex;
    QStringList m_asked;
};

const QList<FileItem> kFolder = itemsNamed({"README.md", "readme-old.txt", "main.cpp", "Makefile"});

TEST(QuickSearchControllerTest, ThePaneParentRowIsNeitherShownNorCounted)
{
    QList<FileItem> rows = kFolder;
    FileItem up = test::fileItem("..", 0, true, QStringLiteral("/"));
    // The flag marks this row as the way up to the parent folder.
    up.setParentDirectoryEntry(true);
    rows.prepend(up);
    QuickSearchController search(rows, "/data", std::make_shared<SearchingServer>());
    EXPECT_EQ(search.statusText(), "4 items");
    EXPECT_EQ(namesOf(search), namesOf(kFolder));
    // A dot occurs in "..", so the name alone would match; the row must stay out of filtered
    // results as well.
    search.setQuery(".");
    EXPECT_FALSE(namesOf(search).contains(".."));
}

TEST(QuickSearchControllerTest, FiltersTheFolderByNameAndSaysHowMany)
{
    QuickSearchController search(kFolder, "/data", std::make_shared<SearchingServer>());
    EXPECT_EQ(search.statusText(), "4 items");
    search.setQuery("readme");
    EXPECT_EQ(namesOf(search), (QStringList{"README.md", "readme-old.txt"}));
    EXPECT_EQ(search.statusText(), "2 of 4 items");
    // The standing query is applied again at once: "readme" no longer matches "README.md".
    search.setCaseSensitive(true);
    EXPECT_EQ(namesOf(search), (QStringList{"readme-old.txt"}));
    search.setQuery("zzz");
    EXPECT_EQ(search.statusText(), "0 of 4 items");
}

TEST(QuickSearchControllerTest, SubfoldersWithAnEmptyQueryStillShowTheFolder)
{
    QuickSearchController search(kFolder, "/data", std::make_shared<SearchingServer>());
    // With no query there is nothing to ask the provider, so no search starts and the four items
    // stay.
    search.setSearchSubfolders(true);
    EXPECT_EQ(search.resultCount(), 4);
    EXPECT_EQ(search.statusText(), "4 items");
    EXPECT_FALSE(search.isSearching());
}

// A server pane's subtree is searched by its server, never on the local disk.
TEST(QuickSearchControllerTest, ASubtreeSearchAsksThePanesProvider)
{
    auto server = std::make_shared<SearchingServer>();
    server->m_results = {test::fileItem("deep-readme", 1, false, "/data/a/b")};
    QuickSearchController search(kFolder, "/data", server);
    search.setSearchSubfolders(true);
    search.setQuery("readme");
    // The status changes within setQuery, before the event loop has run and any result could have
    // come in.
    EXPECT_EQ(search.statusText(), "Searching subfolders…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 5000));
    // The request names the pane's folder and carries the limit of 5000. Case is not mentioned
    // because it is ignored unless switched on.
    EXPECT_EQ(server->asked(), QStringList{"readme in /data recursive max 5000"});
    EXPECT_EQ(namesOf(search), QStringList{"deep-readme"});
    EXPECT_EQ(search.statusText(), "1 matches in subfolders");
}

TEST(QuickSearchControllerTest, ALocalSubtreeSearchLeavesHiddenNamesOut)
{
    test::TempDir dir;
    dir.file("notes.txt");
    dir.file("a/b/notes-2.txt");
    dir.file("a/.notes-hidden");
    // The file's own name is not hidden, but its folder's is, and that is enough to leave it out.
    dir.file(".cache/notes-3.txt");
    QuickSearchController search({}, dir.path(), std::make_shared<LocalProvider>(QStringLiteral("/")));
    search.setSearchSubfolders(true);
    search.setQuery("NOTES");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 5000));
    EXPECT_EQ(namesOf(search), (QStringList{"notes-2.txt", "notes.txt"}));
    // Switching case starts a new search for the same query. No file is named with capital
    // "NOTES", so the list ends up empty.
    search.setCaseSensitive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 5000));
    EXPECT_EQ(search.resultCount(), 0);
    EXPECT_EQ(search.statusText(), "0 matches in subfolders");
}

TEST(QuickSearchControllerTest, StopsAtFiveThousandResults)
{
    auto server = std::make_shared<SearchingServer>();
    // Three more than the limit, so the cut shows in the count and in the plus sign of the status.
    for (int i = 0; i < 5003; ++i)
        server->m_results.append(test::fileItem(QStringLiteral("log-%1").arg(i), 1, false, "/data/logs"));
    QuickSearchController search({}, "/data", server);
    search.setSearchSubfolders(true);
    search.setQuery("log");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 5000));
    EXPECT_EQ(search.resultCount(), 5000);
    EXPECT_EQ(search.statusText(), "5000+ matches in subfolders");
}

TEST(QuickSearchControllerTest, OnlyTheLatestQuerysResultsAppear)
{
    auto server = std::make_shared<SearchingServer>();
    server->m_results = {test::fileItem("match", 1, false, "/data/x")};
    QuickSearchController search({}, "/data", server);
    search.setSearchSubfolders(true);
    // Attached after the switch to subfolders, so only signals caused by the two queries are
    // counted.
    QSignalSpy changed(&search, &QuickSearchController::resultsChanged);
    search.setQuery("m");
    search.setQuery("ma");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isSearching(); }, 5000));
    // Gives the cancelled search time to finish and the events time to arrive; otherwise a late
    // report could come after the count was taken.
    ASSERT_TRUE(ioPool()->waitForDone(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(search.resultCount(), 1);
    // Each query emptied the list once; only the last one's results came.
    EXPECT_EQ(changed.count(), 3) << "the cancelled search reports nothing";
    // Both queries reached the provider. Replacing a search drops its results, not its request.
    EXPECT_EQ(server->asked().size(), 2);
}

TEST(QuickSearchControllerTest, ChoosingReportsTheItemOnceAndCloses)
{
    QuickSearchController search(kFolder, "/data", std::make_shared<SearchingServer>());
    QStringList events;
    QObject::connect(&search, &QuickSearchController::resultChosen,
                     [&](const FileItem& item) { events.append(item.path()); });
    QObject::connect(&search, &QuickSearchController::closed, [&] { events.append("closed"); });
    // With four rows the valid ones are 0 to 3, so 4 is just past the end.
    EXPECT_FALSE(search.choose(4));
    EXPECT_FALSE(search.choose(-1));
    EXPECT_TRUE(search.choose(2));
    // The row is still a valid number, but the first choice closed the search. The events show the
    // item reported before the closing.
    EXPECT_FALSE(search.choose(2));
    EXPECT_EQ(events, (QStringList{"/data/main.cpp", "closed"}));
}

QList<FileItem> numberedItems(int count)
{
    QList<FileItem> items;
    items.reserve(count);
    // Padding to five digits gives names of equal length, f00000, f00001 and so on, so the number
    // of matches for a prefix can be worked out.
    for (int i = 0; i < count; ++i)
        items.append(test::fileItem(QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')), 0, false, "/big"));
    return items;
}

// A big folder is filtered on a worker; the panel waits for no pass over it.
TEST(QuickSearchControllerTest, ABigFolderIsFilteredOnAWorkerInItsOrder)
{
    QuickSearchController search(numberedItems(100000), "/big", std::make_shared<SearchingServer>());
    EXPECT_EQ(search.statusText(), "100000 items");
    // The capital is ignored. The prefix leaves one digit open, so exactly f09990 to f09999 match.
    search.setQuery("F0999");
    EXPECT_TRUE(search.isFiltering());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isFiltering(); }, 10000));
    ASSERT_EQ(search.resultCount(), 10);
    // Rows are read by index here, not through the sorting helper, because the worker has to keep
    // the folder's order.
    EXPECT_EQ(search.resultAt(0).name(), "f09990");
    EXPECT_EQ(search.resultAt(9).name(), "f09999");
    EXPECT_EQ(search.statusText(), "10 of 100000 items");
    search.setQuery("");
    EXPECT_FALSE(search.isFiltering()) << "all items need no pass";
    EXPECT_EQ(search.resultCount(), 100000);
}

// Below the bound a pass is quick: the results are there at once.
TEST(QuickSearchControllerTest, ASmallFolderIsFilteredAtOnce)
{
    // One item below the bound is the largest folder still filtered within the call. The ten
    // matches are f01980 to f01989, so the folder must hold at least 1990 items.
    QuickSearchController search(numberedItems(QuickSearchController::workerThreshold - 1), "/big",
                                 std::make_shared<SearchingServer>());
    search.setQuery("f0198");
    EXPECT_FALSE(search.isFiltering());
    EXPECT_EQ(search.resultCount(), 10);
}

TEST(QuickSearchControllerTest, AQueryTypedMidFilterShowsOnlyTheNewestResult)
{
    QuickSearchController search(numberedItems(100000), "/big", std::make_shared<SearchingServer>());
    QSignalSpy changed(&search, &QuickSearchController::resultsChanged);
    search.setQuery("f0");
    search.setQuery("f09");
    search.setQuery("f099");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.isFiltering(); }, 10000));
    // Lets the replaced passes end and their events arrive before the signals are counted. The
    // single signal also shows that setting a query does not report an emptied list here, unlike
    // in a subtree search.
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "a replaced filter reports nothing";
    // "f099" leaves two digits open, f09900 to f09999, which makes 100.
    EXPECT_EQ(search.resultCount(), 100);
    EXPECT_EQ(search.statusText(), "100 of 100000 items");
}

}  // namespace

}  // namespace quickSearchControllerTest
