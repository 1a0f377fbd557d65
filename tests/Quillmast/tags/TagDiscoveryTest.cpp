/*
 * Checks the sidebar's tag list and the background discovery of the tag names in use. The list is
 * tested as a plain function over a table of inputs. The discovery gets its roots, clock,
 * notification centre and timer from the fixture, so a test decides when the time limit strikes.
 * It can end in two ways, by its walk or by its timer, and the first one counts. Results come back
 * through the event loop, so a test must let events run before it looks at them.
 */
#include "Quillmast/model/tags/TagDiscovery.h"
#include "Quillmast/model/tags/FinderTags.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// The order matters: without favourites the expected list opens with these names exactly as they
// stand here.
const QStringList kColours{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

TEST(SidebarTagsTest, StartsFromTheFavouritesOrTheColoursThenAddsSortedNames)
{
    struct Case
    {
        const char* label;
        // Caps the names added after the favourites or colours, not the whole list: the last row
        // has 2 here and expects three names.
        int maxExtra;
        QStringList favorites;
        QStringList discovered;
        QStringList known;
        QStringList expected;
    };
    // In the row with duplicates, "Work" is already there as a favourite, "a" comes from both
    // lists but is added once, and "Red" counts as an extra because favourites replace the
    // colours. In the last row, cutting before sorting would keep "d" and "c" instead of "a" and
    // "b".
    const QList<Case> cases{
        {"no favourites, nothing more", 0, {}, {"work"}, {"home"}, kColours},
        {"favourites, nothing more", 0, {"Work", "Red"}, {"b"}, {}, {"Work", "Red"}},
        {"extras sorted as people sort them",
         20,
         {},
         {"file10", "Zeta"},
         {"file2", "alpha"},
         kColours + QStringList{"alpha", "file2", "file10", "Zeta"}},
        {"duplicates and base names once",
         20,
         {"Work"},
         {"Work", "b", "a"},
         {"a", "Work", "Red"},
         {"Work", "a", "b", "Red"}},
        {"cut to maxExtra after sorting", 2, {"Fav"}, {"d", "c"}, {"b", "a"}, {"Fav", "a", "b"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FinderTags::sidebarTags(row.maxExtra, row.favorites, row.discovered, row.known),
                  row.expected);
    }
    EXPECT_TRUE(FinderTags::favoriteTagNames().isEmpty());
}

// Counts the walk's readings of the time, wherever they happen.
class CountingClock : public ManualClock
{
public:
    // Reading still gives the manual time, so counting does not move the clock.
    TimePoint now() const override
    {
        ++m_reads;
        return ManualClock::now();
    }
    int reads() const { return m_reads; }

private:
    // Mutable because now() is const, atomic because the walk may read the time on a pool thread
    // while the test thread asks for the count.
    mutable std::atomic_int m_reads{0};
};

class TagDiscoveryTest : public ::testing::Test
{
protected:
    TagDiscoveryTest()
    {
        // The notification is expected to carry no data; the names are read from discoveredTags().
        m_observer = m_center.addObserver(FinderTags::didChangeNotification, nullptr,
                                          [this](const Notification& posted) {
                                              ++m_posts;
                                              EXPECT_TRUE(posted.userInfo.isEmpty());
                                          });
    }

    void tag(const QString& relative, const QStringList& names)
    {
        QList<FileItem::TagEntry> entries;
        for (const QString& name : names)
            entries.append({name, 0});
        FileItem::writeTagEntries(entries, m_dir.file(relative));
    }

    test::TempDir m_dir;
    CountingClock m_clock;
    NotificationCenter m_center;
    // Declared after m_center, so it is destroyed before it.
    NotificationToken m_observer;
    int m_posts = 0;
    std::chrono::milliseconds m_delay{0};
    // The discovery's timer callback is kept here and called by hand, so no test waits for the
    // real limit.
    std::function<void()> m_timer;
};

TEST_F(TagDiscoveryTest, CollectsTheNamesInUseOnceAndALateTimerChangesNothing)
{
    m_dir.mkdir(QStringLiteral("a/b"));
    tag(QStringLiteral("a/b/plan.txt"), {"file10", "Work"});
    // "Work" is on two files and must come out once; the empty name must not come out at all.
    tag(QStringLiteral("a/notes.txt"), {"file2", "Work", ""});
    // Lies in a hidden folder, so "Hidden" must be missing from the result.
    tag(QStringLiteral(".hidden/secret.txt"), {"Hidden"});

    TagDiscovery discovery(
        m_center, m_clock, [this] { return QStringList{m_dir.path()}; },
        [this](std::chrono::milliseconds delay, std::function<void()> run) {
            m_delay = delay;
            m_timer = std::move(run);
        });
    QSignalSpy finished(&discovery, &TagDiscovery::discoveryFinished);
    discovery.discoverTagsIfNeeded();
    EXPECT_EQ(m_delay, std::chrono::milliseconds(TagDiscovery::kTimeLimit));
    // wait() counts signals sent from now on, so the discovery must not finish inside
    // discoverTagsIfNeeded().
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(discovery.discoveredTags(), (QStringList{"file2", "file10", "Work"}));
    EXPECT_EQ(m_posts, 1);

    // The walk has already ended the discovery. Neither its late timer nor a second request may
    // start, finish or announce anything again.
    m_timer();
    discovery.discoverTagsIfNeeded();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(m_posts, 1);
    EXPECT_FALSE(discovery.isRunning());
}

TEST_F(TagDiscoveryTest, TheTimerEndsTheDiscoveryWithWhatWasReadSoFar)
{
    // A walk that did run would find this name, so the empty results below mean something.
    tag(QStringLiteral("late.txt"), {"Late"});
    TagDiscovery discovery(
        m_center, m_clock, [this] { return QStringList{m_dir.path()}; },
        [this](std::chrono::milliseconds, std::function<void()> run) { m_timer = std::move(run); });
    QSignalSpy finished(&discovery, &TagDiscovery::discoveryFinished);
    discovery.discoverTagsIfNeeded();
    // No slice has come back to this thread yet: nothing was read.
    m_timer();
    // No events have run since the start, so the signal came from within the timer callback
    // itself.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(discovery.discoveredTags().isEmpty());
    // The set stayed empty, so nothing is announced.
    EXPECT_EQ(m_posts, 0);
    // The walk, which would have started from the event loop, never does.
    const int readsWhenEnded = m_clock.reads();
    // The order matters: the first call lets queued work reach the pool, the wait lets the pool
    // finish it, and the second call delivers whatever it sent back.
    QCoreApplication::processEvents();
    ioPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_clock.reads(), readsWhenEnded);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(discovery.discoveredTags().isEmpty());
    EXPECT_EQ(m_posts, 0);
}

}  // namespace
