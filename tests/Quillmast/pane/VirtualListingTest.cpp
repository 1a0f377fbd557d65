/*
 * Checks pane listings that belong to no single folder: a given list of results, or the matches of
 * a tag search, shown under a label while the current path stays as it was. Searches and row
 * checks run off the GUI thread and reach the pane through its event loop, so tests wait with
 * signal spies, QCoro::waitFor or processEvents() before looking at the rows. Two clocks control
 * the pace of a search by blocking its reads of the time. A test creates its clock before its
 * pane, so that the pane goes first and the clock can then let the workers finish.
 */
#include "Quillmast/model/pane/PaneNotifications.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <ostream>

namespace {

using test::fileItem;
using test::names;

void tag(const QString& path, const QString& name)
{
    FileItem::writeTagEntries({FileItem::TagEntry{name, 0}}, path);
}

// Keeps the order of the items, so comparing the result checks the order of the rows as well.
QStringList paths(const QList<FileItem>& items)
{
    QStringList result;
    for (const FileItem& item : items)
        result.append(item.path());
    return result;
}

// A file below the home folder, with its folders.
QString writeFile(const QString& relative, const QByteArray& content)
{
    // The home folder is looked up on each call, so a ScopedHome has to be in place before the
    // first file is written.
    const QString path = QDir::homePath() + QLatin1Char('/') + relative;
    // QFile creates no missing folders, so the parent has to exist before open().
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Waits until a tag search has gathered everything.
void waitUntilLoaded(PaneManager& pane)
{
    // wait() runs the event loop, which lets the search deliver its reports. Each round waits up
    // to 20 seconds for a signal and then checks the state again. ASSERT_TRUE leaves only this
    // helper, so after a timeout the calling test goes on to its own checks.
    QSignalSpy loading(&pane, &PaneManager::isLoadingChanged);
    while (pane.isLoading())
        ASSERT_TRUE(loading.wait(20000));
}

// A clock that holds every reader off the GUI thread until released: a tag
// search then stays gathering for as long as a test needs.
class HeldClock : public Clock
{
public:
    // The order matters. A reader may still be blocked in now(): without the release the pool
    // would never finish, and without the wait a worker could still use the mutex after it is
    // destroyed.
    ~HeldClock() override
    {
        release();
        ioPool()->waitForDone();
    }

    TimePoint now() const override
    {
        // The GUI thread passes straight through. It is the one that calls release(), so holding
        // it here would block the test for good.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(m_mutex);
            // The predicate covers false wake-ups and readers that arrive after the release, which
            // do not wait at all.
            m_released.wait(lock, [this] { return m_isReleased; });
        }
        // A fixed value: no time passes between two reads, even after the release.
        return TimePoint{};
    }

    QDateTime wallNow() const override { return QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC); }

    // May be called more than once; a test can release early and the destructor does it again.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_isReleased = true;
        }
        // Wakes the readers after the lock is given up, so they do not run straight into a held
        // mutex.
        m_released.notify_all();
    }

private:
    // Mutable because now() is const but has to lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    // Guarded by m_mutex. Goes from false to true once and never back.
    bool m_isReleased = false;
};

// A ticking clock whose readers off the GUI thread each wait for a permit
// that the GUI thread's event loop hands out, at most one per turn: a walk
// then never outruns the pane, so every batch it reports is taken before the
// next one.
class LockstepClock : public Clock
{
public:
    explicit LockstepClock(std::chrono::milliseconds step)
        : m_ticking(step)
    {
        // The permit is a flag and not a count, so turns that pass while no reader waits do not
        // add up to several free reads.
        QObject::connect(&m_turns, &QTimer::timeout, [this] { update([this] { m_hasPermit = true; }); });
        // An interval of zero fires once per turn of the event loop. Readers therefore get on only
        // while the GUI thread runs its loop, as it does inside waitUntilLoaded().
        m_turns.start(0);
    }

    // Waiting for the pool blocks the GUI thread, so no timer could hand out permits any more. The
    // clock is therefore opened for good first, which lets the remaining readers through without
    // permits.
    ~LockstepClock() override
    {
        m_turns.stop();
        update([this] { m_isOpen = true; });
        ioPool()->waitForDone();
    }

    TimePoint now() const override
    {
        // The GUI thread needs no permit: it is the one handing them out and would wait for
        // itself.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_hasPermit || m_isOpen; });
            // Uses up the permit while the lock is still held, so of several woken readers only
            // one gets on and the others wait for a later turn. Once the clock is open the flag no
            // longer matters.
            m_hasPermit = false;
        }
        return m_ticking.now();
    }

    QDateTime wallNow() const override { return m_ticking.wallNow(); }

private:
    // Runs the change under the mutex and wakes all readers after unlocking. Both the timer and
    // the destructor go through here, so neither flag changes without a wake-up.
    template <typename Change> void update(Change change)
    {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    test::TickingClock m_ticking;
    QTimer m_turns;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    // Set by the timer and cleared by the reader that takes it, both under m_mutex; mutable
    // because that reader is in the const now().
    mutable bool m_hasPermit = false;
    // Set once by the destructor, under m_mutex.
    bool m_isOpen = false;
};

class VirtualListingTest : public test::PaneFixture
{
protected:
    // Gives each folder of the fake provider a single file named after the folder's last part, so
    // /data/sub holds sub.txt. A row's name then tells which folder a pane has listed.
    VirtualListingTest()
    {
        for (const QString& folder :
             {QStringLiteral("/data"), QStringLiteral("/data/sub"), QStringLiteral("/other")}) {
            const QString name = folder.section(QLatin1Char('/'), -1) + QStringLiteral(".txt");
            m_remote->setFolder(folder, test::FakeFolder{{fileItem(name, 1, false, folder)}, {}, 0, {}});
        }
    }

    // A pane whose tag searches look only below root.
    std::unique_ptr<PaneManager> makeSearchingPane(ProviderRef provider, const QString& path,
                                                   const QString& root, Clock* clock = nullptr)
    {
        PaneServices searching = services(clock);
        // The lambda holds its own copy of root, as the pane may ask for the search roots long
        // after this function has returned.
        searching.tagSearchRoots = [root] { return QStringList{root}; };
        return std::make_unique<PaneManager>(std::move(provider), path, PaneSide::left, searching);
    }

    // Stands for the remote side. Its listingCount() lets a test show that refreshing a virtual
    // listing did not ask the provider for a folder.
    std::shared_ptr<test::FakeListingProvider> m_remote = std::make_shared<test::FakeListingProvider>();
};

struct ResultsCase
{
    // Becomes part of the test's name, so it is limited to letters, digits and underscores.
    const char* name;
    QList<FileItem> items;
    qint64 totalSize;
    // No ".." row above them.
    QStringList expectedRows;
};

void PrintTo(const ResultsCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadResultsTable : public VirtualListingTest, public ::testing::WithParamInterface<ResultsCase>
{
};

// Loading results takes effect at once, without an event loop turn, and resets what belonged to
// the folder before: selection, cursor, loading state and error. Only the label and the rows
// change; the current path stays /data.
TEST_P(LoadResultsTable, ShowsTheGivenItemsUnderTheLabel)
{
    const ResultsCase& c = GetParam();
    auto pane = makePane(m_remote, QStringLiteral("/data"));
    QCoro::waitFor(pane->refresh());
    // Gives the pane a selection to lose, so that the empty selection checked below means
    // something.
    pane->setSelectedIndices({1});
    test::NotificationCounter posted(m_center, PaneNotifications::paneStateDidChange, pane.get());

    pane->loadVirtualResults(QStringLiteral("Search: report"), c.items);

    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Search: report"));
    EXPECT_TRUE(pane->isVirtualView());
    // items() keeps the order in which the results were given, while filteredItems() holds the
    // sorted rows.
    EXPECT_EQ(pane->items(), c.items);
    EXPECT_EQ(names(pane->filteredItems()), c.expectedRows);
    EXPECT_EQ(pane->totalSize(), c.totalSize);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(pane->loadingProgress(), 1);
    EXPECT_FALSE(pane->error().has_value());
    EXPECT_TRUE(pane->selectedIndices().isEmpty());
    EXPECT_EQ(pane->cursorIndex(), 0);
    EXPECT_FALSE(pane->activeTagSearchName().has_value());
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/data"));
    EXPECT_GE(posted.count(), 1);
}

// In the second case the total is 10 + 4096 + 5 = 4111. The rows come out with the folder first
// and the files by name after it, though c.txt was given first.
INSTANTIATE_TEST_SUITE_P(
    VirtualListing, LoadResultsTable,
    ::testing::Values(ResultsCase{"Empty", {}, 0, {}},
                      // Folders count with the size their record holds.
                      ResultsCase{"FilesAndFolders",
                                  {fileItem(QStringLiteral("c.txt"), 10, false, QStringLiteral("/x")),
                                   fileItem(QStringLiteral("a"), 4096, true, QStringLiteral("/y")),
                                   fileItem(QStringLiteral("b.txt"), 5, false, QStringLiteral("/y"))},
                                  4111,
                                  {QStringLiteral("a"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}}),
    [](const ::testing::TestParamInfo<ResultsCase>& info) { return std::string(info.param.name); });

// The pane shows a remote folder, yet the search walks the local home folder and its matches are
// local items. The remote provider and the current path stay in place beneath the listing.
TEST_F(VirtualListingTest, TagSearchOnARemotePaneListsLocalItems)
{
    test::ScopedHome home;
    const QString tagged = writeFile(QStringLiteral("Documents/plan.txt"), "plan");
    tag(tagged, QStringLiteral("Project"));
    const QString taggedFolder = QDir::homePath() + QStringLiteral("/Projects");
    ASSERT_TRUE(QDir().mkpath(taggedFolder));
    // Spelled in lower case on purpose: the search for Project has to match it too.
    tag(taggedFolder, QStringLiteral("project"));
    tag(writeFile(QStringLiteral("Documents/other.txt"), ""), QStringLiteral("Other"));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), QDir::homePath());
    QCoro::waitFor(pane->refresh());
    const ProviderRef remote = pane->provider();
    test::NotificationCounter posted(m_center, PaneNotifications::paneStateDidChange, pane.get());

    pane->searchByTag(QStringLiteral("Project"));
    EXPECT_TRUE(pane->isLoading());
    // The old rows go at once, and matches can only arrive once the event loop runs.
    EXPECT_TRUE(pane->items().isEmpty());
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Tag: Project"));
    // Starting the search may already post, so the later check asks for more posts than this
    // instead of just any.
    const int postedWhileGathering = posted.count();
    waitUntilLoaded(*pane);

    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Tag: Project"));
    EXPECT_EQ(pane->activeTagSearchName(), QStringLiteral("Project"));
    EXPECT_EQ(paths(pane->items()), (QStringList{tagged, taggedFolder}));
    // The file counts with the 4 bytes of "plan", the folder with the size its own record holds.
    EXPECT_EQ(pane->totalSize(), 4 + pane->items().last().size());
    EXPECT_EQ(pane->loadingProgress(), 1);
    EXPECT_EQ(pane->provider(), remote);
    EXPECT_EQ(pane->currentPath(), QStringLiteral("/data"));
    EXPECT_GT(posted.count(), postedWhileGathering);
}

TEST_F(VirtualListingTest, BatchesReplaceTheItemsAndLoadingEndsWithGathering)
{
    test::TempDir files;
    // arg() fills both places of %1, giving f0/item0.txt to f4/item4.txt, so each match sits in a
    // folder of its own.
    for (int i = 0; i < 5; ++i)
        tag(files.file(QStringLiteral("f%1/item%1.txt").arg(i)), QStringLiteral("Batch"));
    // Every read of the clock moves it half a batch interval: a batch after each entry.
    LockstepClock clock(std::chrono::milliseconds(100));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path(), &clock);
    QList<qsizetype> loadingBatches;
    QObject::connect(pane.get(), &PaneManager::itemsChanged, [&] {
        // Leaves out changes made once loading is over, so the list holds only what was shown
        // while gathering.
        if (pane->isLoading())
            loadingBatches.append(pane->items().size());
    });

    pane->searchByTag(QStringLiteral("Batch"));
    waitUntilLoaded(*pane);

    ASSERT_GE(loadingBatches.size(), 2);
    // Each batch has to be larger than the one before, because a report brings all matches so far
    // and not just the new ones.
    for (qsizetype i = 1; i < loadingBatches.size(); ++i)
        EXPECT_GT(loadingBatches.at(i), loadingBatches.at(i - 1));
    EXPECT_EQ(pane->items().size(), 5);
}

// Two operations overlap: a folder listing held by a gate, and the tag search that replaces it.
// When the listing ends late, it must not switch off the loading state, which by then belongs to
// the search.
TEST_F(VirtualListingTest, FolderListingCutOffByATagSearchLeavesItGathering)
{
    test::TempDir files;
    const QString tagged = files.file(QStringLiteral("held.txt"));
    tag(tagged, QStringLiteral("Held"));
    // The test never opens this gate, so the listing of /slow can end only by being cut off.
    auto gate = std::make_shared<test::Gate>();
    m_remote->setFolder(
        QStringLiteral("/slow"),
        test::FakeFolder{
            {fileItem(QStringLiteral("slow.txt"), 1, false, QStringLiteral("/slow"))}, gate, 0, {}});
    HeldClock clock;
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path(), &clock);
    QCoro::waitFor(pane->refresh());
    auto navigating = pane->navigate(QStringLiteral("/slow"));
    // Taken before the search starts, as the pane may drop its reference to the task then.
    const RefreshTaskRef cutOff = pane->refreshTask();

    pane->searchByTag(QStringLiteral("Held"));
    QCoro::waitFor(cutOff->waitUntilFinished());

    // The clock still holds the search, so this state is stable: the pane is loading with no
    // progress, while the tab's own flag, left over from the folder listing, has been cleared.
    EXPECT_TRUE(pane->isLoading());
    EXPECT_EQ(pane->loadingProgress(), 0);
    EXPECT_FALSE(pane->activeTab()->isLoading);
    clock.release();
    waitUntilLoaded(*pane);
    EXPECT_EQ(paths(pane->items()), QStringList{tagged});
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Tag: Held"));
}

TEST_F(VirtualListingTest, SecondSearchInQuickSuccessionWins)
{
    test::TempDir files;
    tag(files.file(QStringLiteral("first.txt")), QStringLiteral("First"));
    const QString second = files.file(QStringLiteral("second.txt"));
    tag(second, QStringLiteral("Second"));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path());

    // No event loop turn lies between the two calls, so the first search is replaced before it can
    // show a match.
    pane->searchByTag(QStringLiteral("First"));
    pane->searchByTag(QStringLiteral("Second"));
    waitUntilLoaded(*pane);
    // Reports of the first search still queued find the second one.
    QCoreApplication::processEvents();

    EXPECT_EQ(paths(pane->items()), QStringList{second});
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Tag: Second"));
    EXPECT_FALSE(pane->isLoading());
}

// Refreshing a tag listing runs the search again and picks up b.txt, tagged after the first search
// was done. It still counts as the same listing: the generation stays as it was and the remote
// folder is not listed.
TEST_F(VirtualListingTest, RefreshOfATagListingSearchesAgain)
{
    test::TempDir files;
    const QString first = files.file(QStringLiteral("a.txt"));
    tag(first, QStringLiteral("Again"));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path());
    pane->searchByTag(QStringLiteral("Again"));
    waitUntilLoaded(*pane);
    const qint64 generation = pane->listingGeneration();
    const QString later = files.file(QStringLiteral("b.txt"));
    tag(later, QStringLiteral("Again"));

    pane->startRefresh();
    EXPECT_TRUE(pane->isLoading());
    waitUntilLoaded(*pane);

    EXPECT_EQ(paths(pane->items()), (QStringList{first, later}));
    EXPECT_EQ(pane->listingGeneration(), generation);
    EXPECT_EQ(m_remote->listingCount(), 0);
}

TEST_F(VirtualListingTest, RefreshDropsLocalItemsThatWentAndFixesSelectionAndCursor)
{
    const QString a = m_dir.file(QStringLiteral("found/a.txt"), "aa");
    const QString b = m_dir.file(QStringLiteral("found/b.txt"), "bbb");
    const QString c = m_dir.file(QStringLiteral("found/c.txt"), "c");
    const QString d = m_dir.file(QStringLiteral("found/d.txt"), "dddd");
    const QString link = m_dir.symlink(c, QStringLiteral("found/link-to-c"));
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());
    // The rows are a, b, d and the link, at 0 to 3; c.txt is on disk but not in the list. The
    // selection below therefore means b and the link, and the cursor is on the link.
    pane->loadVirtualResults(QStringLiteral("Results"),
                             {FileItem::from(a), FileItem::from(b), FileItem::from(d), FileItem::from(link)});
    pane->setSelectedIndices({1, 3});
    pane->setCursorIndex(3);
    const qint64 version = pane->itemsVersion();
    test::NotificationCounter posted(m_center, PaneNotifications::paneStateDidChange, pane.get());

    // Nothing went: nothing changes.
    QCoro::waitFor(pane->refresh());
    EXPECT_EQ(pane->itemsVersion(), version);
    EXPECT_EQ(posted.count(), 0);

    // The link's target went with d: the link is gone too.
    ASSERT_TRUE(QFile::remove(c));
    ASSERT_TRUE(QFile::remove(d));
    QCoro::waitFor(pane->refresh());

    // Of the rows 0 to 3 only a and b are left, so the total is 2 + 3 = 5. The selection loses the
    // link and keeps b at 1, and the cursor moves from 3 to the last row, 1.
    EXPECT_EQ(paths(pane->items()), (QStringList{a, b}));
    EXPECT_EQ(pane->totalSize(), 5);
    EXPECT_EQ(pane->selectedIndices(), QSet<int>{1});
    EXPECT_EQ(pane->cursorIndex(), 1);
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Results"));
    EXPECT_GE(posted.count(), 1);
}

// The rows are checked on the I/O pool: the refresh returns with the rows
// as they were, and they change only after a turn of the event loop.
TEST_F(VirtualListingTest, RefreshChecksManyRowsOffTheGuiThread)
{
    QList<FileItem> results;
    for (int i = 0; i < 2000; ++i)
        results.append(FileItem::from(m_dir.file(QStringLiteral("many/%1.txt").arg(i), "x")));
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());
    pane->loadVirtualResults(QStringLiteral("Results"), results);
    // Removes each file at an even index, half of the 2000, so 1.txt becomes the first row left.
    for (int i = 0; i < 2000; i += 2)
        ASSERT_TRUE(QFile::remove(results.at(i).path()));

    const RefreshTaskRef task = pane->startRefresh();
    // Checked before any event loop turn: half the files are gone already, but the rows have not
    // changed yet.
    EXPECT_EQ(pane->items().size(), 2000);
    QCoro::waitFor(task->waitUntilFinished());

    EXPECT_EQ(pane->items().size(), 1000);
    EXPECT_EQ(pane->items().first().path(), results.at(1).path());
}

// A check of the old rows is still under way when new results come in. Its outcome must be
// dropped, or it would overwrite the new rows and label.
TEST_F(VirtualListingTest, NewResultsWhileRowsAreCheckedAreKept)
{
    const QString gone = m_dir.file(QStringLiteral("found/gone.txt"));
    const QString later = m_dir.file(QStringLiteral("found/later.txt"));
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());
    pane->loadVirtualResults(QStringLiteral("Results"), {FileItem::from(gone)});
    ASSERT_TRUE(QFile::remove(gone));

    // Held here so that the test waits for this check, whatever task the pane has after the next
    // call.
    const RefreshTaskRef task = pane->startRefresh();
    pane->loadVirtualResults(QStringLiteral("Later"), {FileItem::from(later)});
    QCoro::waitFor(task->waitUntilFinished());

    EXPECT_EQ(paths(pane->items()), QStringList{later});
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Later"));
}

// Rows are checked only for local files. This one lies in /nowhere, a folder the fake provider was
// never given, and still survives the refresh with version and generation unchanged.
TEST_F(VirtualListingTest, RefreshOnARemoteProviderLeavesTheListing)
{
    auto pane = makePane(m_remote, QStringLiteral("/data"));
    const QList<FileItem> results{fileItem(QStringLiteral("gone.txt"), 3, false, QStringLiteral("/nowhere"))};
    pane->loadVirtualResults(QStringLiteral("Results"), results);
    const qint64 version = pane->itemsVersion();
    const qint64 generation = pane->listingGeneration();

    QCoro::waitFor(pane->refresh());

    EXPECT_EQ(pane->items(), results);
    EXPECT_EQ(pane->itemsVersion(), version);
    EXPECT_EQ(pane->listingGeneration(), generation);
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(m_remote->listingCount(), 0);
}

TEST_F(VirtualListingTest, ClearVirtualPathListsTheFolderAgain)
{
    test::TempDir files;
    tag(files.file(QStringLiteral("x.txt")), QStringLiteral("Clear"));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path());
    pane->searchByTag(QStringLiteral("Clear"));

    // Called while the search may still be running: clearing has to stop it as well as start a
    // listing of /data.
    pane->clearVirtualPath();
    QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    // Gives reports of the stopped search that are still queued a chance to arrive, so the checks
    // below would notice them.
    QCoreApplication::processEvents();

    EXPECT_FALSE(pane->virtualPath().has_value());
    EXPECT_FALSE(pane->activeTagSearchName().has_value());
    // The "[..]" row is back, which a virtual listing does not have.
    EXPECT_EQ(names(pane->filteredItems()),
              (QStringList{QStringLiteral("[..]"), QStringLiteral("data.txt")}));
    EXPECT_FALSE(pane->isLoading());
}

// One way out of a virtual listing: "nav:<path>", "up", "back" or "switch".
struct LeaveCase
{
    const char* name;
    QString step;
    QString expectedPath;
    // The whole history from oldest to newest, including entries that lie ahead of the current one
    // after going back.
    QStringList expectedStack;
    QString expectedRow;
};

void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class LeaveTable : public VirtualListingTest, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(LeaveTable, NavigationEndsTheVirtualListing)
{
    const LeaveCase& c = GetParam();
    test::TempDir files;
    tag(files.file(QStringLiteral("tagged.txt")), QStringLiteral("Leave"));
    auto pane = makeSearchingPane(m_remote, QStringLiteral("/data"), files.path());
    // Puts /data and /data/sub into the history before the search, so each case has somewhere to
    // go back or up to.
    QCoro::waitFor(pane->navigate(QStringLiteral("/data/sub")));
    pane->searchByTag(QStringLiteral("Leave"));

    if (c.step.startsWith(QLatin1String("nav:"))) {
        // Drops the four characters of "nav:", so "nav:/other" leads to /other.
        QCoro::waitFor(pane->navigate(c.step.mid(4)));
    } else if (c.step == QLatin1String("back")) {
        QCoro::waitFor(pane->goBack());
    } else if (c.step == QLatin1String("up")) {
        // Up from a virtual listing does not wait for the listing it starts.
        QCoro::waitFor(pane->goUp());
        QCoro::waitFor(pane->refreshTask()->waitUntilFinished());
    } else {
        // A separate provider that knows only /remote, so its row cannot come from the old one.
        auto remote = std::make_shared<test::FakeListingProvider>();
        remote->setFolder(
            QStringLiteral("/remote"),
            test::FakeFolder{
                {fileItem(QStringLiteral("remote.txt"), 1, false, QStringLiteral("/remote"))}, {}, 0, {}});
        QCoro::waitFor(pane->switchProvider(remote, QStringLiteral("/remote"), std::nullopt, false));
    }
    // Reports of the stopped search, had it gone on, would arrive here.
    QCoreApplication::processEvents();

    EXPECT_FALSE(pane->virtualPath().has_value());
    EXPECT_FALSE(pane->activeTagSearchName().has_value());
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(pane->currentPath(), c.expectedPath);
    EXPECT_EQ(pane->historyStack(), c.expectedStack);
    // Looks for one name instead of comparing all rows, as the list may also hold a row for the
    // parent folder.
    EXPECT_TRUE(names(pane->filteredItems()).contains(c.expectedRow))
        << names(pane->filteredItems()).join(u',').toStdString();
}

// The search itself adds nothing to the history. Going to the same folder adds no second entry,
// and going up only closes the virtual listing and stays in /data/sub. Going back shows /data but
// keeps both entries in the stack, while a switch of provider starts a new history with /remote
// alone.
INSTANTIATE_TEST_SUITE_P(VirtualListing, LeaveTable,
                         ::testing::Values(LeaveCase{"NavigateToTheSameFolder",
                                                     QStringLiteral("nav:/data/sub"),
                                                     QStringLiteral("/data/sub"),
                                                     {QStringLiteral("/data"), QStringLiteral("/data/sub")},
                                                     QStringLiteral("sub.txt")},
                                           LeaveCase{"NavigateElsewhere",
                                                     QStringLiteral("nav:/other"),
                                                     QStringLiteral("/other"),
                                                     {QStringLiteral("/data"), QStringLiteral("/data/sub"),
                                                      QStringLiteral("/other")},
                                                     QStringLiteral("other.txt")},
                                           LeaveCase{"UpStaysInTheFolder",
                                                     QStringLiteral("up"),
                                                     QStringLiteral("/data/sub"),
                                                     {QStringLiteral("/data"), QStringLiteral("/data/sub")},
                                                     QStringLiteral("sub.txt")},
                                           LeaveCase{"Back",
                                                     QStringLiteral("back"),
                                                     QStringLiteral("/data"),
                                                     {QStringLiteral("/data"), QStringLiteral("/data/sub")},
                                                     QStringLiteral("data.txt")},
                                           LeaveCase{"ProviderSwitch",
                                                     QStringLiteral("switch"),
                                                     QStringLiteral("/remote"),
                                                     {QStringLiteral("/remote")},
                                                     QStringLiteral("remote.txt")}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             // The names become parts of test names and must be unique within the
                             // table.
                             return std::string(info.param.name);
                         });

}  // namespace
