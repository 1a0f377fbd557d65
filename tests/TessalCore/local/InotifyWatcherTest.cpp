/*
 * Tests inotify handling at two levels. The table tests give raw events or bytes to
 * InotifyEventTable and compare the file system events it makes of them, with no kernel involved.
 * The live tests subscribe an InotifyWatcher to a temp folder, change something there and wait on
 * a DeliveryQueue, which the watcher's thread fills through a handler. Subscribing has to come
 * before the change, and a queue is declared before its watcher so that it outlives the thread
 * that writes to it.
 */
#include "TessalCore/local/InotifyWatcher.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/InotifyEventTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Event = FileSystemEvent;
using Raw = InotifyEventTable::RawEvent;

namespace {

using namespace std::chrono_literals;

const QString kWatched = QStringLiteral("/w");
const QString kOther = QStringLiteral("/v");

// Path lookup for watches other than 1, which the test's own lambda answers. An empty string means
// the watch is unknown.
QString pathOfWatch(int wd)
{
    return wd == 2 ? kOther : QString();
}

struct TableCase
{
    const char* name;
    std::vector<Raw> events;
    QList<FileSystemEvent> expected;
    // The watch whose subscriber is asked for its events: 1 stands for /w, 2 for /v.
    int watch = 1;
};

class EventTable : public testing::TestWithParam<TableCase>
{
};

// Deliveries handed over by the watcher's thread, waited for by the test.
class DeliveryQueue
{
public:
    // The handler keeps a pointer to this queue, so the queue must live until the watcher has
    // stopped calling it.
    InotifyWatcher::Handler handler()
    {
        return [this](const InotifyWatcher::Delivery& delivery) {
            std::lock_guard lock(m_mutex);
            m_deliveries.push_back(delivery);
            m_ready.notify_all();
        };
    }

    // Every event up to and including the first that equals expected; the
    // time limit only stops a broken test from hanging.
    bool waitFor(const FileSystemEvent& expected)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before the first wait and after each wake-up, with the mutex
        // held, so a delivery that came before this call is found too. On timeout the result is
        // that of a last test.
        return m_ready.wait_for(lock, 30s, [&] {
            for (; m_seen < m_deliveries.size(); ++m_seen) {
                if (m_deliveries[m_seen].events.contains(expected))
                    return true;
            }
            return false;
        });
    }

    // Moves the same position forward as waitFor does, so deliveries passed over here are not seen
    // by a later waitFor.
    bool waitForRescan()
    {
        std::unique_lock lock(m_mutex);
        return m_ready.wait_for(lock, 30s, [&] {
            for (; m_seen < m_deliveries.size(); ++m_seen) {
                if (m_deliveries[m_seen].rescan)
                    return true;
            }
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<InotifyWatcher::Delivery> m_deliveries;
    // Index of the first delivery not yet ruled out. A match leaves it in place, so the next wait
    // looks at the matching delivery again.
    std::size_t m_seen = 0;
};

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Append keeps the old content, so an existing file is extended rather than truncated. The
    // file is flushed and closed when the function returns, and the kernel has its events by then.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(content);
}

}  // namespace

TEST_P(EventTable, MapsEventsOfOneRead)
{
    const InotifyEventTable table(GetParam().events);
    EXPECT_EQ(table.eventsFor(GetParam().watch, GetParam().watch == 2 ? kOther : kWatched,
                              [](int wd) { return wd == 1 ? kWatched : pathOfWatch(wd); }),
              GetParam().expected);
    EXPECT_FALSE(table.overflowed());
}

// The number after the mask is the cookie that pairs the two halves of a rename. With cookie 7 on
// watches 1 and 2, both subscribers get the same rename from /w/a to /v/b; a half without its
// partner becomes a deletion or a creation. An empty name means the event concerns the watched
// item itself, so the path is /w with nothing appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventTable,
    testing::Values(
        TableCase{
            "Create", {{1, IN_CREATE, 0, QStringLiteral("f")}}, {Event::created(QStringLiteral("/w/f"))}},
        TableCase{"CreateFolder",
                  {{1, IN_CREATE | IN_ISDIR, 0, QStringLiteral("d")}},
                  {Event::created(QStringLiteral("/w/d"))}},
        TableCase{"WriteAndCloseAreOneChange",
                  {{1, IN_MODIFY, 0, QStringLiteral("f")}, {1, IN_CLOSE_WRITE, 0, QStringLiteral("f")}},
                  {Event::modified(QStringLiteral("/w/f"))}},
        TableCase{
            "Delete", {{1, IN_DELETE, 0, QStringLiteral("f")}}, {Event::deleted(QStringLiteral("/w/f"))}},
        TableCase{"Attribute",
                  {{1, IN_ATTRIB, 0, QStringLiteral("f")}},
                  {Event::attributesChanged(QStringLiteral("/w/f"))}},
        TableCase{"RenameInsideTheFolder",
                  {{1, IN_MOVED_FROM, 7, QStringLiteral("a")}, {1, IN_MOVED_TO, 7, QStringLiteral("b")}},
                  {Event::renamed(QStringLiteral("/w/a"), QStringLiteral("/w/b"))}},
        TableCase{"RenameOutOfTheFolder",
                  {{1, IN_MOVED_FROM, 7, QStringLiteral("a")}, {2, IN_MOVED_TO, 7, QStringLiteral("b")}},
                  {Event::renamed(QStringLiteral("/w/a"), QStringLiteral("/v/b"))}},
        TableCase{"RenameIntoTheOtherFolder",
                  {{1, IN_MOVED_FROM, 7, QStringLiteral("a")}, {2, IN_MOVED_TO, 7, QStringLiteral("b")}},
                  {Event::renamed(QStringLiteral("/w/a"), QStringLiteral("/v/b"))},
                  2},
        TableCase{"MovedAwayReadsAsDeleted",
                  {{1, IN_MOVED_FROM, 7, QStringLiteral("a")}},
                  {Event::deleted(QStringLiteral("/w/a"))}},
        TableCase{"MovedInReadsAsCreated",
                  {{1, IN_MOVED_TO, 9, QStringLiteral("b")}},
                  {Event::created(QStringLiteral("/w/b"))}},
        TableCase{"ItemWritten", {{1, IN_MODIFY, 0, {}}}, {Event::modified(kWatched)}},
        TableCase{"ItemAttributes", {{1, IN_ATTRIB, 0, {}}}, {Event::attributesChanged(kWatched)}},
        TableCase{"ItemDeleted",
                  {{1, IN_ATTRIB, 0, {}}, {1, IN_DELETE_SELF, 0, {}}, {1, IN_IGNORED, 0, {}}},
                  {Event::attributesChanged(kWatched), Event::deleted(kWatched)}},
        TableCase{"ItemMoved", {{1, IN_MOVE_SELF, 0, {}}}, {Event::renamed(kWatched, kWatched)}},
        TableCase{"ItemUnmounted", {{1, IN_UNMOUNT, 0, {}}}, {Event::deleted(kWatched)}},
        TableCase{"OtherWatchesIgnored", {{3, IN_CREATE, 0, QStringLiteral("f")}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InotifyEventTable, OverflowAsksForARescanAndDroppedWatchesAreListed)
{
    // The overflow record carries watch -1 because it belongs to no watch, so it must not show up
    // in watches(). IN_IGNORED says that the kernel has removed watch 4.
    const InotifyEventTable table(
        {{1, IN_CREATE, 0, QStringLiteral("f")}, {4, IN_IGNORED, 0, {}}, {-1, IN_Q_OVERFLOW, 0, {}}});
    EXPECT_TRUE(table.overflowed());
    EXPECT_EQ(table.watches(), (QList<int>{1, 4}));
    EXPECT_EQ(table.droppedWatches(), QList<int>{4});
}

TEST(InotifyEventTable, ParsesTheKernelsLayout)
{
    QByteArray bytes;
    const auto append = [&](int wd, quint32 mask, quint32 cookie, const QByteArray& name, quint32 padded) {
        // The length field counts the name together with its padding of null bytes, and the parser
        // has to step by it to reach the next header.
        inotify_event header{wd, mask, cookie, padded};
        bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
        bytes.append(name.leftJustified(padded, '\0', true));
    };
    append(1, IN_CREATE, 0, "new file", 16);
    append(1, IN_DELETE_SELF, 0, {}, 0);
    append(2, IN_MOVED_TO, 5, "b", 16);
    // The three events take 32, 16 and 32 bytes, 80 together. Passing 77 leaves the last name with
    // 13 of its announced 16 bytes, so only two events are complete.
    const auto events = InotifyEventTable::parse(bytes.constData(), bytes.size() - 3);
    ASSERT_EQ(events.size(), 2u) << "a cut-off event is dropped";
    EXPECT_EQ(events[0].name, QStringLiteral("new file"));
    EXPECT_EQ(events[0].mask, quint32(IN_CREATE));
    EXPECT_TRUE(events[1].name.isEmpty());
    EXPECT_EQ(events[1].mask, quint32(IN_DELETE_SELF));
}

struct LiveCase
{
    const char* name;
    std::function<void(test::TempDir&)> act;
    // Computed from the folder at run time, because the temp folder's path is not known when the
    // cases are registered.
    std::function<FileSystemEvent(const test::TempDir&)> expected;
};

class LiveEvents : public testing::TestWithParam<LiveCase>
{
};

TEST_P(LiveEvents, ReachTheSubscriber)
{
    test::TempDir dir;
    // Made before the subscription, so that its creation yields no event and the cases can write,
    // delete, rename or chmod it.
    dir.file(QStringLiteral("existing"), "old");
    DeliveryQueue queue;
    InotifyWatcher watcher;
    // Zero is the id of a failed subscription. Without a watch in place the action below would go
    // unseen and the wait would run to its limit.
    ASSERT_NE(watcher.subscribe(dir.path(), queue.handler()), 0u);
    GetParam().act(dir);
    EXPECT_TRUE(queue.waitFor(GetParam().expected(dir)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveEvents,
    testing::Values(
        LiveCase{"Create", [](auto& dir) { dir.file(QStringLiteral("new")); },
                 [](const auto& dir) { return Event::created(dir(QStringLiteral("new"))); }},
        LiveCase{"Write", [](const auto& dir) { writeFile(dir(QStringLiteral("existing")), "more"); },
                 [](const auto& dir) { return Event::modified(dir(QStringLiteral("existing"))); }},
        LiveCase{"Delete", [](const auto& dir) { QFile::remove(dir(QStringLiteral("existing"))); },
                 [](const auto& dir) { return Event::deleted(dir(QStringLiteral("existing"))); }},
        LiveCase{"Rename",
                 [](const auto& dir) {
                     QFile::rename(dir(QStringLiteral("existing")), dir(QStringLiteral("renamed")));
                 },
                 [](const auto& dir) {
                     return Event::renamed(dir(QStringLiteral("existing")), dir(QStringLiteral("renamed")));
                 }},
        LiveCase{"Attribute",
                 [](const auto& dir) {
                     ::chmod(PathCodec::encode(dir(QStringLiteral("existing"))).constData(), 0600);
                 },
                 [](const auto& dir) { return Event::attributesChanged(dir(QStringLiteral("existing"))); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InotifyWatcher, SubscribersOfOneItemShareOneCountedWatch)
{
    test::TempDir dir;
    DeliveryQueue first;
    DeliveryQueue second;
    InotifyWatcher watcher;
    const auto a = watcher.subscribe(dir.path(), first.handler());
    // The trailing slash names the same folder, so this must join the existing watch instead of
    // adding a second one.
    const auto b = watcher.subscribe(dir.path() + QLatin1Char('/'), second.handler());
    EXPECT_EQ(watcher.watchCount(), 1);

    // Dropping one of two subscribers must keep the kernel watch, since the other still depends on
    // it. The file made next proves that events still arrive.
    watcher.unsubscribe(a);
    EXPECT_EQ(watcher.watchCount(), 1);
    dir.file(QStringLiteral("after"));
    EXPECT_TRUE(second.waitFor(Event::created(dir(QStringLiteral("after")))));

    watcher.unsubscribe(b);
    EXPECT_EQ(watcher.watchCount(), 0);
}

TEST(InotifyWatcher, MissingPathCannotBeSubscribed)
{
    test::TempDir dir;
    DeliveryQueue queue;
    InotifyWatcher watcher;
    // A failed subscription returns 0 and leaves no watch counted.
    EXPECT_EQ(watcher.subscribe(dir(QStringLiteral("missing")), queue.handler()), 0u);
    EXPECT_EQ(watcher.watchCount(), 0);
}

TEST(InotifyWatcher, OverflowReachesEverySubscriberAsRescan)
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    bool ok = false;
    // If the file cannot be opened or holds no number, ok stays false and the test is skipped. The
    // upper bound keeps the number of files made below within reason.
    const int limit = limitFile.open(QIODevice::ReadOnly) ? limitFile.readAll().trimmed().toInt(&ok) : 0;
    if (!ok || limit > 100000)
        GTEST_SKIP() << "the kernel's event queue is too long to fill here";

    test::TempDir dir;
    DeliveryQueue queue;
    // The first delivery holds the watcher's thread until the queue has overflowed.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    auto record = queue.handler();
    // Declared last: its thread stops before anything its handler uses goes.
    InotifyWatcher watcher;
    watcher.subscribe(dir.path(), [&, released](const InotifyWatcher::Delivery& delivery) {
        // True for the first delivery alone; later ones go straight to the queue.
        if (std::exchange(first, false)) {
            entered.set_value();
            // While the thread waits here it reads nothing from inotify, so the kernel's own queue
            // fills up.
            released.wait();
        }
        record(delivery);
    });
    // Changing the mode of the watched folder causes the event that brings the thread into the
    // handler.
    const QByteArray folder = PathCodec::encode(dir.path());
    ::chmod(folder.constData(), 0700);
    // Without this wait the thread could still be reading while the files are made, and the queue
    // might never fill.
    entered.get_future().wait();
    // Each file adds a creation and a close-after-write event.
    for (int i = 0; i <= limit / 2 + 10; ++i) {
        const int fd = ::open((folder + "/f" + QByteArray::number(i)).constData(), O_CREAT | O_WRONLY, 0600);
        ::close(fd);
    }
    // Lets the thread read on, through the full queue to the overflow record at its end.
    release.set_value();
    EXPECT_TRUE(queue.waitForRescan());
}
