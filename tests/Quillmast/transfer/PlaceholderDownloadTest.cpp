/*
 * Tests the wait for placeholder files to be downloaded, and the scan that finds them, without
 * real waiting or a real cloud. The fixture marks paths as placeholders and gives
 * PlaceholderDownload a pause that moves a manual clock and then calls the test's own poll script.
 * The script delivers files or sets a cancel flag between polls, and the test then compares the
 * number of polls and the statuses reported. The scan tests work on real files in a temporary
 * folder instead.
 */
#include "Quillmast/model/transfer/PlaceholderDownload.h"

#include "Quillmast/model/transfer/PlaceholderDetector.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/TempDir.h"

#include <QCoro/QCoroTask>
#include <QMutex>
#include <QSet>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock is taken in each method, so the sets stay consistent even if the code under test asks
// from another thread.
class FakeDetector : public PlaceholderDetector
{
public:
    bool isPlaceholder(const QString& path) const override
    {
        QMutexLocker locker(&m_mutex);
        return m_placeholders.contains(path);
    }
    // Just notes the request. The path stays a placeholder until arrive() removes it, which leaves
    // the timing of the download to the test.
    void requestDownload(const QString& path) override
    {
        QMutexLocker locker(&m_mutex);
        m_requested << path;
    }
    void add(const QString& path)
    {
        QMutexLocker locker(&m_mutex);
        m_placeholders.insert(path);
    }
    void arrive(const QString& path)
    {
        QMutexLocker locker(&m_mutex);
        m_placeholders.remove(path);
    }
    QStringList requested() const
    {
        QMutexLocker locker(&m_mutex);
        return m_requested;
    }

private:
    // Mutable because the const queries have to lock it too.
    mutable QMutex m_mutex;
    QSet<QString> m_placeholders;
    QStringList m_requested;
};

struct Status
{
    QString text;
    double fraction;
};

class PlaceholderDownloadTest : public ::testing::Test
{
protected:
    // Each pause moves the clock by its length, then lets the test's script
    // deliver files for that poll.
    void run(
        const QStringList& placeholders, std::function<bool()> isCancelled = [] { return false; })
    {
        for (const QString& path : placeholders)
            m_detector.add(path);
        // No real time passes here. The clock moves before the script runs, so whatever the script
        // delivers at poll n arrives n pauses after the start.
        Pause pause = [this](std::chrono::milliseconds duration) -> QCoro::Task<> {
            m_clock.advance(duration);
            ++m_polls;
            // A test that sets no script gets a download in which nothing ever arrives.
            if (m_onPoll)
                m_onPoll(m_polls);
            co_return;
        };
        PlaceholderDownload download(m_detector, m_clock, pause);
        QCoro::waitFor(download.materialize(placeholders, std::move(isCancelled),
                                            [this](const QString& text, double fraction) {
                                                m_statuses.push_back({text, fraction});
                                            }));
    }

    FakeDetector m_detector;
    ManualClock m_clock;
    std::function<void(int)> m_onPoll;
    // Raised before the script is called, so the first poll is number 1.
    int m_polls = 0;
    std::vector<Status> m_statuses;
};

// The first status comes before any pause: 3 of 3 left, fraction 0. Poll 1 delivers two files,
// giving 1 of 3 left and 2/3. Poll 2 delivers the last one and the wait ends without a third
// status.
TEST_F(PlaceholderDownloadTest, WaitsUntilEveryFileArrivedCountingDown)
{
    m_onPoll = [this](int poll) {
        if (poll == 1) {
            m_detector.arrive("/a");
            m_detector.arrive("/b");
        } else {
            m_detector.arrive("/c");
        }
    };
    run({"/a", "/b", "/c"});

    EXPECT_EQ(m_detector.requested(), (QStringList{"/a", "/b", "/c"}));
    ASSERT_EQ(m_statuses.size(), 2u);
    EXPECT_EQ(m_statuses[0].text, "Downloading 3 of 3 files from iCloud…");
    EXPECT_EQ(m_statuses[0].fraction, 0.0);
    EXPECT_EQ(m_statuses[1].text, "Downloading 1 of 3 files from iCloud…");
    EXPECT_DOUBLE_EQ(m_statuses[1].fraction, 2.0 / 3.0);
}

TEST_F(PlaceholderDownloadTest, AStalledDownloadEndsTheWaitAfterAMinute)
{
    run({"/a"});
    // 500 ms polls: the first poll more than 60 s after the start ends it.
    EXPECT_EQ(m_polls, 121);
}

TEST_F(PlaceholderDownloadTest, ASlowButMovingDownloadIsWaitedFor)
{
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << QStringLiteral("/f%1").arg(i);
    // One file every 100 polls (50 s): never a minute without a change.
    m_onPoll = [this](int poll) {
        // Poll 100 delivers /f0, 200 delivers /f1 and 300 delivers /f2. The whole wait lasts 150
        // s, so it passes only if each arrival starts the minute afresh.
        if (poll % 100 == 0)
            m_detector.arrive(QStringLiteral("/f%1").arg(poll / 100 - 1));
    };
    run(paths);
    EXPECT_EQ(m_polls, 300);
}

// The flag is set during the first pause. The single status therefore dates from before that
// pause, and the cancel check has to come ahead of the next report.
TEST_F(PlaceholderDownloadTest, CancelEndsTheWaitWithoutAnotherStatus)
{
    bool cancelled = false;
    m_onPoll = [&cancelled](int) { cancelled = true; };
    run({"/a"}, [&cancelled] { return cancelled; });
    EXPECT_EQ(m_polls, 1);
    EXPECT_EQ(m_statuses.size(), 1u);
}

TEST_F(PlaceholderDownloadTest, TheScanFindsPlaceholdersInFoldersAndNotThroughLinks)
{
    test::TempDir dir;
    ASSERT_EQ(mkdir(PathCodec::encode(dir("tree")).constData(), 0755), 0);
    for (const char* name : {"tree/p1", "tree/plain", "single"})
        close(open(PathCodec::encode(dir(name)).constData(), O_WRONLY | O_CREAT, 0644));
    ASSERT_EQ(symlink(PathCodec::encode(dir("single")).constData(),
                      PathCodec::encode(dir("tree/link")).constData()),
              0);
    m_detector.add(dir("tree/p1"));
    m_detector.add(dir("single"));
    // Both the link and its target are marked, so the scan would list tree/link if it looked at
    // links at all.
    m_detector.add(dir("tree/link"));

    PlaceholderDownload download(m_detector, m_clock);
    // The flag beside each path says whether it is a folder to walk. The unmarked tree/plain drops
    // out, and the results follow the order of the entries given.
    const QStringList found = download.scan({{dir("tree"), true}, {dir("single"), false}});

    EXPECT_EQ(found, (QStringList{dir("tree/p1"), dir("single")}));
}

TEST(PlaceholderDetectorTest, ThisSystemHasNoPlaceholdersSoTheScanFindsNone)
{
    test::TempDir dir;
    close(open(PathCodec::encode(dir("file")).constData(), O_WRONLY | O_CREAT, 0644));
    EXPECT_FALSE(PlaceholderDetector::standard().isPlaceholder(dir("file")));

    ManualClock clock;
    PlaceholderDownload download(PlaceholderDetector::standard(), clock);
    // Offers the same file twice, once directly and once through its folder, to cover both ways
    // into the scan.
    EXPECT_TRUE(download.scan({{dir("file"), false}, {dir.path(), true}}).isEmpty());
}

}  // namespace
