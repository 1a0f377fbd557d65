/*
 * Checks how a PaneManager turns provider listings into rows: sorting and totals, portions
 * published during a long listing, newer refreshes against older ones, failures, old rows during a
 * slow listing, and flat views. A test puts folders into a fake provider or on disk, makes a pane
 * there, starts a refresh and waits for its coroutine. A gate holds a listing part-way, so that
 * the pane can be looked at, moved or destroyed while it loads. Signal recorders are connected
 * after a setup refresh where its publications must not count.
 */
#include "Quillmast/model/feedback/PerfStats.h"
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <stdexcept>

namespace {

using test::fileItem;
using test::names;
using test::numberedFiles;

class PaneListingTest : public test::PaneFixture
{
protected:
    // Serving the same path again replaces the folder, which is how a test changes what the next
    // listing returns.
    void serve(const QString& path, QList<FileItem> entries)
    {
        m_provider->setFolder(path, test::FakeFolder{std::move(entries), nullptr, 0, nullptr});
    }

    // Serves a folder whose listing stops at the returned gate until the test opens it. beforeGate
    // is the number of entries that come first: 100 of 200 leaves a listing half done, 0 holds it
    // before the first entry. A non-null error ends the listing with that exception.
    std::shared_ptr<test::Gate> serveGated(const QString& path, QList<FileItem> entries, int beforeGate,
                                           std::exception_ptr error = nullptr)
    {
        auto gate = std::make_shared<test::Gate>();
        m_provider->setFolder(path, test::FakeFolder{std::move(entries), gate, beforeGate, error});
        return gate;
    }

    // Lets zero-delay timers and queued calls run.
    static void spinEvents()
    {
        // One pass may queue work for the next, so a single pass would not be enough.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // GoogleTest builds a new fixture object for each test, so folders served in one test are gone
    // in the next.
    std::shared_ptr<test::FakeListingProvider> m_provider = std::make_shared<test::FakeListingProvider>();
};

TEST_F(PaneListingTest, ListsAFolderOfThousandsOfFilesSortedWithTotals)
{
    test::TempDir folder;
    qint64 expectedTotal = 0;
    for (int i = 0; i < 3000; ++i) {
        // Sizes repeat 0 to 6 bytes. 3000 files make 428 rounds of 21 bytes and a rest of 0+1+2+3,
        // so the total is 8994.
        folder.file(QStringLiteral("file%1.txt").arg(i), QByteArray(i % 7, 'x'));
        expectedTotal += i % 7;
    }
    folder.mkdir("zz-folder");
    auto pane = makePane(std::make_shared<LocalProvider>("/"), folder.path());
    test::NotificationCounter stateChanges(m_center, PaneNotifications::paneStateDidChange, pane.get());

    QCoro::waitFor(pane->refresh());

    const QList<FileItem>& rows = pane->filteredItems();
    ASSERT_FALSE(pane->error()) << pane->error()->errorDescription().toStdString();
    ASSERT_EQ(rows.size(), 3002);
    EXPECT_TRUE(rows.at(0).isParentDirectoryEntry());
    EXPECT_EQ(rows.at(1).name(), "zz-folder") << "folders on top";
    // File n is in row n + 2, after the parent row and the folder. In plain text order file10.txt
    // would come right after file1.txt, ahead of file2.txt.
    EXPECT_EQ(rows.at(2).name(), "file0.txt");
    EXPECT_EQ(rows.at(4).name(), "file2.txt");
    EXPECT_EQ(rows.at(12).name(), "file10.txt") << "digit runs by value";
    EXPECT_EQ(pane->items().size(), 3001);
    // The total counts the folder's own size too, which depends on the file system, so it is taken
    // off before comparing.
    EXPECT_EQ(pane->totalSize() - rows.at(1).size(), expectedTotal);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(pane->loadingProgress(), 1);
    EXPECT_FALSE(pane->error());
    EXPECT_GE(stateChanges.count(), 1);
    ASSERT_TRUE(PerfStats::listing());
    EXPECT_EQ(PerfStats::listing()->items, 3001);
    ASSERT_TRUE(PerfStats::sort());
    EXPECT_TRUE(PerfStats::sort()->background) << "3001 entries are sorted off the GUI thread";
}

struct PortionCase
{
    int entries;
    // The value of items().size() at each itemsChanged signal, in order; it leaves out the parent
    // row.
    QList<qsizetype> published;
};

class PaneListingPortionTest : public PaneListingTest, public ::testing::WithParamInterface<PortionCase>
{
};

// Each look at the clock moves it 100 ms: the first portion is due at the
// second multiple of 64 (200 ms), the next 500 ms after that publication.
TEST_P(PaneListingPortionTest, PublishesPortionsAtMultiplesOf64WhenDue)
{
    test::TickingClock clock(std::chrono::milliseconds(100));
    serve("/data", numberedFiles(GetParam().entries));
    // The pane uses the clock through this pointer, so the clock is declared first and outlives
    // the pane.
    auto pane = makePane(m_provider, "/data", PaneSide::left, &clock);
    QList<qsizetype> published;
    QObject::connect(pane.get(), &PaneManager::itemsChanged, [&] { published.append(pane->items().size()); });

    QCoro::waitFor(pane->refresh());

    EXPECT_EQ(published, GetParam().published);
    EXPECT_EQ(pane->filteredItems().size(), GetParam().entries + 1);
}

// 63 entries reach no multiple of 64, and 127 reach one at 100 ms, too early, so both publish just
// the end. With 500, the look at 128 publishes, five more looks add 320 entries and make 448 due,
// and 500 is the end. With 448 the last portion is already the whole listing and is not published
// twice.
INSTANTIATE_TEST_SUITE_P(Sizes, PaneListingPortionTest,
                         ::testing::Values(PortionCase{63, {63}}, PortionCase{127, {127}},
                                           PortionCase{500, {128, 448, 500}}, PortionCase{448, {128, 448}}));

// A live refresh of a large folder where one file changed: rows that
// vanished for a moment would show a folder that never looked like that.
TEST_F(PaneListingTest, ARefreshOfTheFolderShownReplacesTheRowsOnceKeepingCursorAndSelection)
{
    test::TickingClock clock(std::chrono::milliseconds(100));
    serve("/data", numberedFiles(500));
    auto pane = makePane(m_provider, "/data", PaneSide::left, &clock);
    QCoro::waitFor(pane->refresh());
    const int cursor = rowOf(*pane, "file300.txt");
    pane->setCursorIndex(cursor);
    pane->setSelectedIndices({rowOf(*pane, "file7.txt"), rowOf(*pane, "file450.txt")});
    // Connected after the first refresh: with this clock a first listing of 500 publishes 128, 448
    // and 500, which must not be counted here.
    QList<qsizetype> published;
    QObject::connect(pane.get(), &PaneManager::itemsChanged, [&] { published.append(pane->items().size()); });

    serve("/data", numberedFiles(501));
    QCoro::waitFor(pane->refresh());

    // The clock makes portions due here as well, but a refresh of the folder on show holds them
    // back and publishes the full count once.
    EXPECT_EQ(published, QList<qsizetype>{501});
    EXPECT_EQ(pane->currentItem()->name(), "file300.txt");
    QStringList selected = names(pane->selectedItems());
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"file450.txt", "file7.txt"}));
}

TEST_F(PaneListingTest, ANewerListingDiscardsAnOlderOne)
{
    serve("/data", {fileItem("old")});
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    QList<FileItem> slow = numberedFiles(200, "/slow");
    auto gate = serveGated("/slow", slow, 100);
    serve("/fast", {fileItem("fast", 1, false, "/fast")});

    pane->setCurrentPath("/slow");
    // This refresh stays in flight, held after 100 of 200 entries, while the path moves on. Its
    // task is kept so that the test can wait for its end later.
    QCoro::Task<> first = pane->refresh();
    pane->setCurrentPath("/fast");
    QStringList publishedAfterSecond;
    QObject::connect(pane.get(), &PaneManager::filteredItemsChanged,
                     [&] { publishedAfterSecond += names(pane->filteredItems()); });
    QCoro::Task<> second = pane->refresh();
    EXPECT_TRUE(pane->isLoading());
    QCoro::waitFor(second);
    EXPECT_FALSE(pane->isLoading());

    // The older listing now ends last. Its rows belong to /slow, so they must be dropped, and
    // loading state and error must stay as the newer listing left them.
    gate->open();
    QCoro::waitFor(first);
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "fast"}));
    EXPECT_FALSE(publishedAfterSecond.contains("file0.txt"));
    EXPECT_FALSE(pane->isLoading());
    EXPECT_FALSE(pane->error());
}

TEST_F(PaneListingTest, StartRefreshCancelsTheRefreshUnderWay)
{
    // This gate is never opened, so the wait for the first task below must end without it.
    auto gate = serveGated("/data", numberedFiles(10), 5);
    auto pane = makePane(m_provider);
    RefreshTaskRef first = pane->startRefresh();
    serve("/data", {fileItem("after")});
    RefreshTaskRef second = pane->startRefresh();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(pane->refreshTask(), second);

    QCoro::waitFor(first->waitUntilFinished());
    QCoro::waitFor(second->waitUntilFinished());
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "after"}));
    EXPECT_FALSE(pane->error()) << "a cancelled listing is no failure";
}

TEST_F(PaneListingTest, AFailureEmptiesTheRowsAndEndsTheListing)
{
    serve("/data", numberedFiles(5));
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    // Gives the pane headers for the failure to clear; without the check that some exist, the
    // later count of 0 would prove nothing.
    pane->setGroupBy(GroupBy::size);
    ASSERT_GT(pane->groupHeaderCount(), 0);
    auto gate = serveGated("/data", numberedFiles(300), 300,
                           std::make_exception_ptr(TessalError::permissionDenied("/data")));
    gate->open();
    test::NotificationCounter stateChanges(m_center, PaneNotifications::paneStateDidChange, pane.get());

    QCoro::waitFor(pane->refresh());

    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), TessalError::Kind::permissionDenied);
    EXPECT_TRUE(pane->items().isEmpty());
    EXPECT_TRUE(pane->filteredItems().isEmpty());
    EXPECT_EQ(pane->groupHeaderCount(), 0);
    EXPECT_EQ(pane->totalSize(), 0);
    EXPECT_FALSE(pane->isLoading());
    // The counter was created after the first refresh and the grouping, so this one change comes
    // from the failed refresh.
    EXPECT_EQ(stateChanges.count(), 1);
}

TEST_F(PaneListingTest, FailuresOfOtherKindsAreWrappedAndCancellationsRecordNothing)
{
    serve("/data", {fileItem("kept")});
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());

    // The folder served here is empty, yet the old row must stay: a cancelled listing publishes
    // nothing.
    serveGated("/data", {}, 0, std::make_exception_ptr(TessalError::operationCancelled()))->open();
    QCoro::waitFor(pane->refresh());
    EXPECT_FALSE(pane->error());
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "kept"}));
    EXPECT_FALSE(pane->isLoading());

    serveGated("/data", {}, 0, std::make_exception_ptr(std::runtime_error("disk on fire")))->open();
    QCoro::waitFor(pane->refresh());
    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), TessalError::Kind::unknown);
    ASSERT_TRUE(pane->error()->underlying());
    EXPECT_EQ(pane->error()->underlying()->message, "disk on fire");

    pane->setCurrentPath("/missing");
    QCoro::waitFor(pane->refresh());
    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), TessalError::Kind::notFound);
}

TEST_F(PaneListingTest, TheOldFoldersRowsVanishWhileASlowListingRuns)
{
    serve("/data", numberedFiles(3));
    auto gate = serveGated("/slow", {fileItem("s", 0, false, "/slow")}, 0);
    m_staleRowsDelay = std::chrono::milliseconds(0);
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    QSignalSpy itemsChanged(pane.get(), &PaneManager::itemsChanged);

    pane->setCurrentPath("/slow");
    QCoro::Task<> listing = pane->refresh();
    // wait() succeeds on a signal that arrives after the call, so the clearing has to come from
    // the event loop and not from inside refresh().
    ASSERT_TRUE(itemsChanged.wait());
    EXPECT_TRUE(pane->items().isEmpty());
    EXPECT_EQ(pane->totalSize(), 0);
    EXPECT_TRUE(pane->isLoading());

    gate->open();
    QCoro::waitFor(listing);
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "s"}));
}

TEST_F(PaneListingTest, AFastListingReplacesTheOldRowsWithoutAnEmptyMoment)
{
    serve("/data", numberedFiles(3));
    serve("/other", {fileItem("o", 0, false, "/other")});
    // An hour is far longer than the test, so the delayed clearing cannot come before the new
    // rows; it would show as a 0 in sizes.
    m_staleRowsDelay = std::chrono::hours(1);
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    QList<qsizetype> sizes;
    QObject::connect(pane.get(), &PaneManager::itemsChanged, [&] { sizes.append(pane->items().size()); });

    pane->setCurrentPath("/other");
    QCoro::waitFor(pane->refresh());
    EXPECT_EQ(sizes, QList<qsizetype>{1});
}

TEST_F(PaneListingTest, RefreshingTheSameFolderNeverClearsItsRows)
{
    serve("/data", numberedFiles(3));
    m_staleRowsDelay = std::chrono::milliseconds(0);
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    auto gate = serveGated("/data", numberedFiles(4), 0);

    QCoro::Task<> listing = pane->refresh();
    // With a delay of zero, a clearing wrongly started would run here; without this call the size
    // check could pass too early.
    spinEvents();
    EXPECT_EQ(pane->items().size(), 3);
    EXPECT_TRUE(pane->isLoading());
    EXPECT_TRUE(pane->tabs().at(pane->activeTabIndex()).isLoading);
    gate->open();
    QCoro::waitFor(listing);
    EXPECT_EQ(pane->items().size(), 4);
    EXPECT_FALSE(pane->tabs().at(pane->activeTabIndex()).isLoading);
}

TEST_F(PaneListingTest, SelectionAndCursorFollowTheirPathsAcrossAReload)
{
    serve("/data", {fileItem("b"), fileItem("c"), fileItem("d")});
    auto pane = makePane(m_provider);
    QCoro::waitFor(pane->refresh());
    // Row 0 is the parent row, so b, c and d are in rows 1, 2 and 3. After the reload those
    // numbers stand for a1, a2 and b, so a pane that kept numbers instead of paths would mark the
    // wrong files.
    pane->setSelectedIndices({1, 3});  // b and d
    pane->setCursorIndex(2);  // c

    serve("/data", {fileItem("a1"), fileItem("a2"), fileItem("b"), fileItem("c")});
    QCoro::waitFor(pane->refresh());

    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"[..]", "a1", "a2", "b", "c"}));
    EXPECT_EQ(pane->selectedIndices(), QSet<int>{3}) << "d is gone; b moved";
    EXPECT_EQ(pane->cursorIndex(), 4);
    EXPECT_EQ(pane->selectedFileCount(), 1);
}

TEST_F(PaneListingTest, ListingsOf2000EntriesOrMoreAreSortedInTheBackground)
{
    // The two counts lie on either side of the limit. A new pane in each round makes
    // sortPassCount() start afresh.
    for (const int count : {1999, 2000}) {
        serve("/data", numberedFiles(count));
        auto pane = makePane(m_provider);
        QCoro::waitFor(pane->refresh());
        ASSERT_TRUE(PerfStats::sort());
        EXPECT_EQ(PerfStats::sort()->background, count >= 2000) << count;
        EXPECT_EQ(PerfStats::sort()->items, count);
        EXPECT_EQ(pane->sortPassCount(), 1) << "the presorted order is used, not sorted again";
    }
}

TEST_F(PaneListingTest, FlatViewListsTheTreeOnTheLocalDiskOnly)
{
    test::TempDir folder;
    folder.file("top.txt");
    folder.mkdir("sub");
    folder.file("sub/inner.txt");
    auto pane = makePane(std::make_shared<LocalProvider>("/"), folder.path());
    // Counts the reloads: 1 for the first mode, 2 for mixed, 3 for the depth, 4 for switching off.
    // Setting mixed again, or a depth while the view is off, adds none.
    QSignalSpy refreshChanged(pane.get(), &PaneManager::refreshTaskChanged);

    pane->setFlatViewMode(FlatViewMode::mixedNoFolders);
    ASSERT_EQ(refreshChanged.count(), 1);
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    QStringList listed = names(pane->filteredItems());
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"inner.txt", "top.txt"})) << "no folders and no \"..\" row";

    pane->setFlatViewMode(FlatViewMode::mixed);
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"sub", "inner.txt", "top.txt"}));
    pane->setFlatViewMode(FlatViewMode::mixed);
    EXPECT_EQ(refreshChanged.count(), 2) << "an equal mode does not reload";
    pane->setFlatViewMaxDepth(1);
    EXPECT_EQ(refreshChanged.count(), 3);
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    EXPECT_EQ(names(pane->filteredItems()), (QStringList{"sub", "top.txt"})) << "one level deep";
    pane->setFlatViewMode(FlatViewMode::off);
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    pane->setFlatViewMaxDepth(2);
    EXPECT_EQ(refreshChanged.count(), 4) << "the depth matters only to a flat view";

    serve("/data", {fileItem("plain")});
    auto remote = makePane(m_provider);
    remote->setFlatViewMode(FlatViewMode::mixed);
    QCoro::waitFor(remote->refreshTask()->waitUntilFinished());
    EXPECT_EQ(names(remote->filteredItems()), (QStringList{"plain"}))
        << "the ordinary listing, without \"..\"";
}

}  // namespace

namespace {

// Destroys the pane while a refresh with a task and a plain one are under way, and opens the gate
// afterwards. Both coroutines must still reach their end with no pane to report to, in the second
// round with a timeout error.
TEST_F(PaneListingTest, APaneDestroyedWhileListingStopsQuietly)
{
    for (const bool failing : {false, true}) {
        auto gate = serveGated("/data", numberedFiles(10), 5,
                               failing ? std::make_exception_ptr(TessalError::timeout()) : nullptr);
        auto pane = makePane(m_provider);
        RefreshTaskRef task = pane->startRefresh();
        QCoro::Task<> plain = pane->refresh();
        pane.reset();
        gate->open();
        QCoro::waitFor(task->waitUntilFinished());
        QCoro::waitFor(plain);
        EXPECT_TRUE(task->isFinished()) << failing;
    }
}

}  // namespace
