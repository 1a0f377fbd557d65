/*
 * Drives a pane over real temporary folders and checks when changes reported by inotify make it
 * list its folder again. Events and most listings are real, but the debounce takes no real time:
 * ManualPauses holds each wait until a test ends it, and WaitTimeline moves the manual clock to
 * the moment it is due. A typical test makes a change, lets the probe see it, calls noteWait, ends
 * the wait and compares the listing generation. noteWait has to run before the clock moves on,
 * because it works out the end of a wait from the current time.
 */
#include "Quillmast/model/pane/PaneLiveRefresh.h"
#include "Quillmast/model/pane/PaneRowState.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/InotifyProbe.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// The pane's debounce waits on a manual clock: each wait ends exactly when
// it is due, the clock moved there first.
class WaitTimeline
{
public:
    // The pauses must have no clock of their own: endWait moves the clock itself, and ManualPauses
    // would then move it a second time.
    WaitTimeline(ManualClock& clock, test::ManualPauses& pauses)
        : m_clock(clock)
        , m_pauses(pauses)
        , m_start(clock.now())
    {
    }

    milliseconds now() const { return std::chrono::duration_cast<milliseconds>(m_clock.now() - m_start); }
    bool hasWait() const { return m_end.has_value(); }
    // Without a wait this answers -1 ms, which matches no real end, since times count up from
    // zero.
    milliseconds waitEnd() const { return m_end.value_or(-1ms); }

    // After anything that may have begun a wait.
    void noteWait()
    {
        EXPECT_LE(m_pauses.pendingCount(), 1) << "one wait at a time";
        // A wait already recorded keeps its end. A 250 ms wait begun at 0 still ends at 250 when
        // this is called again at 100, rather than at 350.
        if (!m_end && m_pauses.pendingCount() > 0)
            m_end = now() + m_pauses.pending().front();
    }

    void endWait()
    {
        ASSERT_TRUE(m_end);
        m_clock.advance(*m_end - now());
        // Cleared before the waiter is resumed inside endOldest: handlers called from there see no
        // wait to end, and noteWait below can record one that the resumed code begins.
        m_end.reset();
        m_pauses.endOldest();
        noteWait();
    }

    // Ends every wait due up to time, each followed by afterWait, then
    // moves the clock to time.
    void runUntil(milliseconds time, const std::function<void()>& afterWait)
    {
        // endWait records a wait begun by the code it resumed, so the loop ends that one too if it
        // is due in time. A wait due exactly at the given time ends before the caller acts at that
        // time.
        while (m_end && *m_end <= time) {
            endWait();
            afterWait();
        }
        m_clock.advance(time - now());
    }

private:
    ManualClock& m_clock;
    test::ManualPauses& m_pauses;
    const Clock::TimePoint m_start;
    std::optional<milliseconds> m_end;
};

class LiveRefreshTest : public test::PaneFixture
{
protected:
    LiveRefreshTest()
    {
        // The callable points to m_pauses, so a pane using it must not begin a wait after the
        // fixture is gone.
        m_pause = m_pauses.pause();
        // Symbolic links are resolved because the tests compare this path, as a string, with the
        // path the pane watches and the paths the probe waits for. The folder has to exist first:
        // canonicalPath is empty for a missing one.
        m_folder = QDir(m_dir.mkdir(QStringLiteral("watched"))).canonicalPath();
        m_other = QDir(m_dir.mkdir(QStringLiteral("other"))).canonicalPath();
        m_dir.file(QStringLiteral("watched/existing.txt"), "x");
        m_dir.file(QStringLiteral("watched/doomed.txt"), "x");
        m_dir.mkdir(QStringLiteral("watched/sub"));
    }

    // Making a pane lists nothing, so the first listing is run to its end here.
    std::unique_ptr<PaneManager> listedPane(ProviderRef provider, const QString& path)
    {
        auto pane = makePane(std::move(provider), path);
        QCoro::waitFor(pane->refresh());
        return pane;
    }

    std::unique_ptr<PaneManager> watchedPane()
    {
        // The expectation below does not stop the test: a fatal assertion needs a function that
        // returns void.
        auto pane = listedPane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_folder);
        EXPECT_EQ(pane->watchedPath(), m_folder);
        m_probe = std::make_unique<test::InotifyProbe>(InotifyWatcher::shared(), m_folder);
        return pane;
    }

    QString entry(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // A change that inotify reports as one event, seen by the pane once this returns.
    void report(const QString& name)
    {
        // The name must be new, as mkdir fails for an existing folder. A failed assertion leaves
        // this helper but not the calling test.
        ASSERT_TRUE(QDir().mkdir(entry(name)));
        ASSERT_TRUE(m_probe->waitForEvent(entry(name)));
        m_timeline.noteWait();
    }

    static void waitForListing(const PaneManager& pane)
    {
        // Runs the event loop while waiting, so that the listing can finish on this thread;
        // returns at once when nothing is loading.
        ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.isLoading(); }, 10000));
    }

    static QStringList names(const PaneManager& pane)
    {
        QStringList names;
        for (const FileItem& item : pane.items())
            names.append(item.name());
        // Sorted here so that expectations do not depend on the pane's own order.
        names.sort();
        return names;
    }

    test::ManualPauses m_pauses;
    // Its zero is the clock's time when the fixture is built; the times in the tests count from
    // there.
    WaitTimeline m_timeline{m_clock, m_pauses};
    QString m_folder;
    QString m_other;
    std::unique_ptr<test::InotifyProbe> m_probe;
};

TEST_F(LiveRefreshTest, TouchingCreatingAndDeletingFilesRelistsOnceAfterTheDebounce)
{
    auto pane = watchedPane();
    const qint64 generation = pane->listingGeneration();

    // No file is opened: a child process forked meanwhile (the pane's git
    // look-up) would hold it open and close it, reported, only later.
    ASSERT_EQ(::utimensat(AT_FDCWD, PathCodec::encode(entry(QStringLiteral("existing.txt"))).constData(),
                          nullptr, 0),
              0);
    // Creates an empty regular file without opening it.
    ASSERT_EQ(::mknod(PathCodec::encode(entry(QStringLiteral("created.txt"))).constData(), S_IFREG | 0644, 0),
              0);
    ASSERT_TRUE(QFile::remove(entry(QStringLiteral("doomed.txt"))));
    ASSERT_TRUE(m_probe->settle());
    m_timeline.noteWait();

    ASSERT_TRUE(m_timeline.hasWait());
    // Three changes share a single wait, which ends 250 ms after the timeline's start because the
    // clock has not moved since.
    EXPECT_EQ(m_timeline.waitEnd(), 250ms);
    EXPECT_EQ(pane->listingGeneration(), generation) << "nothing before the debounce";
    m_timeline.endWait();
    // The generation rises as the listing starts, so it can be checked before waiting for the
    // rows.
    EXPECT_EQ(pane->listingGeneration(), generation + 1);
    waitForListing(*pane);
    EXPECT_EQ(names(*pane).join(QLatin1Char(',')), QStringLiteral("created.txt,existing.txt,sub"));

    // The relisting itself changes nothing the watch reports.
    ASSERT_TRUE(m_probe->settle());
    m_timeline.noteWait();
    EXPECT_FALSE(m_timeline.hasWait());
    EXPECT_EQ(pane->listingGeneration(), generation + 1);
}

TEST_F(LiveRefreshTest, ChangesInsideASubfolderDoNotRelist)
{
    auto pane = watchedPane();
    const qint64 generation = pane->listingGeneration();
    // A second probe on the subfolder proves that the change inside it was reported, so the
    // missing wait below is not just an event still to come.
    test::InotifyProbe subProbe(InotifyWatcher::shared(), entry(QStringLiteral("sub")));

    m_dir.file(QStringLiteral("watched/sub/inner.txt"), "deep");
    ASSERT_TRUE(subProbe.waitForEvent(entry(QStringLiteral("sub/inner.txt"))));
    ASSERT_TRUE(m_probe->settle());
    m_timeline.noteWait();

    EXPECT_FALSE(m_timeline.hasWait());
    EXPECT_EQ(pane->listingGeneration(), generation);
}

// Times are milliseconds on the timeline. Reports must be in ascending order and there must be at
// least one, as the test reads the last.
struct DebounceCase
{
    const char* name;
    std::vector<int> reportsMs;
    std::vector<int> relistingsMs;
};

// Found by GoogleTest through the parameter's namespace; without it a failure would print the raw
// bytes of the case.
void PrintTo(const DebounceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveRefreshDebounceTest : public LiveRefreshTest, public ::testing::WithParamInterface<DebounceCase>
{
};

TEST_P(LiveRefreshDebounceTest, RelistingsStartWhenTheDebounceAllows)
{
    auto pane = watchedPane();
    std::vector<int> relistings;
    // Connected after the first listing, which therefore is not recorded. The manual clock stands
    // at the end of a wait when that wait's relisting starts, so the times are exact.
    QObject::connect(pane.get(), &PaneManager::listingGenerationChanged, pane.get(),
                     [&] { relistings.push_back(int(m_timeline.now().count())); });
    const auto afterWait = [&] { waitForListing(*pane); };

    const std::vector<int>& reports = GetParam().reportsMs;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        m_timeline.runUntil(milliseconds(reports[i]), afterWait);
        report(QStringLiteral("report%1").arg(i));
    }
    // Five more seconds on the manual clock leave room for relistings held back by the one before;
    // a wait still pending afterwards fails the test.
    m_timeline.runUntil(milliseconds(reports.back() + 5000), afterWait);

    EXPECT_EQ(relistings, GetParam().relistingsMs);
    EXPECT_FALSE(m_timeline.hasWait());
}

// The expected times follow one rule: a relisting starts 250 ms after the last report, at most
// 1000 ms after the first one pending, and not within 1000 ms of the previous relisting. Ten
// reports up to 900 would give 1150, but the limit makes it 1000. A report at 1100 would give
// 1350, but is held until 2000. Reports at 0 and 100 give 350, and one at 1500 gives 1750, already
// more than a second later.
INSTANTIATE_TEST_SUITE_P(
    Bursts, LiveRefreshDebounceTest,
    ::testing::Values(DebounceCase{"OneReport", {0}, {250}},
                      DebounceCase{"TenReports100msApartAreServedOneSecondAfterTheFirst",
                                   {0, 100, 200, 300, 400, 500, 600, 700, 800, 900},
                                   {1000}},
                      DebounceCase{"TheNextRelistingWaitsOneSecondAfterTheLast",
                                   {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1100},
                                   {1000, 2000}},
                      DebounceCase{"Reports300msApart", {0, 300, 600}, {250, 1250}},
                      DebounceCase{"AQuietGapEndsTheBurst", {0, 100, 1500}, {350, 1750}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveRefreshTest, ARelistingDueWhileThePaneListsIsDropped)
{
    auto pane = watchedPane();
    const qint64 generation = pane->listingGeneration();
    report(QStringLiteral("first"));
    // The wait ends as the listing starts, however fast the listing is.
    bool endedWhileListing = false;
    QObject::connect(pane.get(), &PaneManager::isLoadingChanged, pane.get(), [&] {
        // endWait asserts that a wait is recorded, so the handler checks first; the change back to
        // not loading is skipped.
        if (pane->isLoading() && m_timeline.hasWait()) {
            m_timeline.endWait();
            endedWhileListing = true;
        }
    });
    pane->startRefresh();
    waitForListing(*pane);
    ASSERT_TRUE(endedWhileListing);
    EXPECT_EQ(pane->listingGeneration(), generation + 1) << "only the listing already running";
    EXPECT_FALSE(m_timeline.hasWait());

    // The dropped relisting closed the window of pending reports.
    m_timeline.runUntil(900ms, [] {});
    report(QStringLiteral("second"));
    // 900 + 250. Were the first report still pending, the limit would be 1000; had the dropped
    // relisting counted as one, the next could not start before 1250.
    EXPECT_EQ(m_timeline.waitEnd(), 1150ms);
    m_timeline.endWait();
    EXPECT_EQ(pane->listingGeneration(), generation + 2);
    waitForListing(*pane);
}

TEST_F(LiveRefreshTest, ReportsWhileAVirtualListingShowsAreDropped)
{
    auto pane = watchedPane();
    pane->loadVirtualResults(QStringLiteral("Results"), {test::fileItem(QStringLiteral("hit"))});
    const qint64 generation = pane->listingGeneration();
    report(QStringLiteral("while-virtual"));
    // The report does begin a wait, and is dropped when that wait ends: the results stay and no
    // listing starts.
    m_timeline.endWait();
    EXPECT_EQ(pane->listingGeneration(), generation);
    EXPECT_EQ(pane->virtualPath(), QStringLiteral("Results"));
    EXPECT_EQ(pane->watchedPath(), m_folder) << "the folder behind the results stays watched";
}

TEST_F(LiveRefreshTest, TheWatchedFolderRenamedIsListedAgainAndFails)
{
    auto pane = watchedPane();
    ASSERT_TRUE(QDir().rename(m_folder, m_folder + QStringLiteral("-renamed")));
    // The event awaited is for the folder itself, not for an entry in it.
    ASSERT_TRUE(m_probe->waitForEvent(m_folder));
    m_timeline.noteWait();
    m_timeline.endWait();
    waitForListing(*pane);
    // Fatal, because the next line dereferences the error.
    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), TessalError::Kind::notFound);
}

TEST_F(LiveRefreshTest, AReportForADestroyedPaneIsDropped)
{
    auto pane = watchedPane();
    report(QStringLiteral("late"));
    ASSERT_TRUE(m_timeline.hasWait());
    pane.reset();
    // The wait outlives the pane, and its waiter is resumed with the pane gone. endAll also counts
    // waits begun meanwhile, so 1 shows that the resumed code began no other.
    EXPECT_EQ(m_pauses.endAll(), 1);
}

TEST_F(LiveRefreshTest, TheWatchFollowsTheListedFolder)
{
    auto pane = watchedPane();
    m_probe.reset();
    // Both navigations here and the refresh below are awaited to their end, so the watched path is
    // read after each listing has settled.
    QCoro::waitFor(pane->navigate(m_other));
    EXPECT_EQ(pane->watchedPath(), m_other);

    // The flat view keeps the watch it finds but starts none.
    pane->setFlatViewMode(FlatViewMode::mixed);
    waitForListing(*pane);
    EXPECT_EQ(pane->watchedPath(), m_other);
    QCoro::waitFor(pane->navigate(m_folder));
    EXPECT_EQ(pane->watchedPath(), std::nullopt);
    pane->setFlatViewMode(FlatViewMode::off);
    waitForListing(*pane);
    EXPECT_EQ(pane->watchedPath(), m_folder);

    // Switched off: the folder watched stays so until another is listed.
    m_defaults.set(PaneLiveRefresh::liveRefreshEnabledKey, false);
    QCoro::waitFor(pane->refresh());
    EXPECT_EQ(pane->watchedPath(), m_folder);
    QCoro::waitFor(pane->navigate(m_other));
    EXPECT_EQ(pane->watchedPath(), std::nullopt);
}

// Its last sort on the pool, a large folder's watch is begun beside it.
TEST_F(LiveRefreshTest, ALargeFolderIsWatchedAndReportsAsAnyOther)
{
    for (qsizetype i = 0; i < PaneRowState::kBackgroundSortThreshold; ++i) {
        const QByteArray path = PathCodec::encode(entry(QStringLiteral("file-%1").arg(i)));
        ASSERT_EQ(::mknod(path.constData(), S_IFREG | 0644, 0), 0);
    }
    // The watcher is shared, so the count is compared with its value before the pane. One more is
    // expected although the pane and the probe both look at this folder.
    const int watches = InotifyWatcher::shared().watchCount();
    auto pane = watchedPane();
    EXPECT_EQ(InotifyWatcher::shared().watchCount(), watches + 1);
    const qint64 generation = pane->listingGeneration();

    report(QStringLiteral("late"));
    ASSERT_TRUE(m_timeline.hasWait());
    m_timeline.endWait();
    EXPECT_EQ(pane->listingGeneration(), generation + 1);
    waitForListing(*pane);
    // The four others are existing.txt, doomed.txt, sub and the reported folder.
    EXPECT_EQ(pane->items().size(), PaneRowState::kBackgroundSortThreshold + 4);
}

TEST_F(LiveRefreshTest, OnlyTheLocalProviderItselfIsWatched)
{
    // Adds nothing to its base: being a LocalProvider by inheritance must not be enough for a
    // watch.
    class DerivedLocalProvider : public LocalProvider
    {
    public:
        using LocalProvider::LocalProvider;
    };
    auto derived = listedPane(std::make_shared<DerivedLocalProvider>(QStringLiteral("/")), m_folder);
    EXPECT_EQ(derived->watchedPath(), std::nullopt);

    auto remote = std::make_shared<test::FakeListingProvider>();
    remote->setFolder(m_folder, test::FakeFolder{{test::fileItem(QStringLiteral("a"), 0, false, m_folder)}});
    auto remotePane = listedPane(remote, m_folder);
    // The listing succeeded, so the missing watch comes from the kind of provider and not from a
    // failure.
    EXPECT_FALSE(remotePane->error());
    EXPECT_EQ(remotePane->watchedPath(), std::nullopt);
    EXPECT_EQ(remotePane->gitSnapshot(), std::nullopt);
}

struct EnabledCase
{
    const char* name;
    QVariant stored;
    bool watched;
};

void PrintTo(const EnabledCase& c, std::ostream* os)
{
    *os << c.name;
}

class LiveRefreshEnabledTest : public LiveRefreshTest, public ::testing::WithParamInterface<EnabledCase>
{
};

// The stored type matters. QVariant would convert both the text "false" and the integer 0 to
// false, yet either leaves watching on, as does an invalid value.
TEST_P(LiveRefreshEnabledTest, OnlyAStoredFalseTurnsWatchingOff)
{
    m_defaults.set(PaneLiveRefresh::liveRefreshEnabledKey, GetParam().stored);
    auto pane = listedPane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_folder);
    EXPECT_EQ(pane->watchedPath().has_value(), GetParam().watched);
}

// The case names become part of the test names, so they must be unique and hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Values, LiveRefreshEnabledTest,
                         ::testing::Values(EnabledCase{"Absent", QVariant(), true},
                                           EnabledCase{"True", QVariant(true), true},
                                           EnabledCase{"False", QVariant(false), false},
                                           EnabledCase{"TextFalse", QVariant(QStringLiteral("false")), true},
                                           EnabledCase{"IntegerZero", QVariant(qint64(0)), true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
