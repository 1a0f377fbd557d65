/*
 * Checks how LocalWatch turns inotify deliveries into a stream of events about one watched path.
 * The table for coalesce feeds it made-up deliveries and needs no file system; the live cases
 * change real files and wait for the matching event. The remaining tests cover lifetime: a stream
 * can end by being cancelled or destroyed, by unwatch, or with its LocalWatch, and the
 * registrations must then be released. Those that count registrations pass in their own
 * InotifyWatcher, declared before the LocalWatch so that it outlives it.
 */
#include "TessalCore/local/LocalWatch.h"

#include "TessalCore/core/PathCodec.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace localWatchTest {

using Event = FileSystemEvent;
using Kind = FileSystemEvent::Kind;

namespace {

using namespace std::chrono_literals;

const QString kPath = QStringLiteral("/w");

// A delivery is the batch of raw events that coalesce reduces to one event at most; no expected
// value means that nothing is reported.
struct CoalesceCase
{
    const char* name;
    InotifyWatcher::Delivery delivery;
    std::optional<FileSystemEvent> expected;
};

class Coalescing : public testing::TestWithParam<CoalesceCase>
{
};

// The next event, or nothing at the stream's end. The time limit only stops
// a broken test from hanging: the stream is then cancelled.
std::optional<FileSystemEvent> nextEvent(AsyncStream<FileSystemEvent>& stream)
{
    // next() blocks, so it runs on another thread and can be given a time limit. Cancelling ends
    // the stream, which lets next.get() return.
    auto next = std::async(std::launch::async, [&] { return stream.next(); });
    if (next.wait_for(30s) != std::future_status::ready)
        stream.cancel();
    return next.get();
}

// Reads until an event of the kind arrives; false when the stream ends first.
bool yields(AsyncStream<FileSystemEvent>& stream, const FileSystemEvent& expected)
{
    // Other events may come first, since one action can cause several. They are passed over as
    // long as they name the watched path.
    while (const auto event = nextEvent(stream)) {
        if (*event == expected)
            return true;
        // Never an event about an entry, never created.
        EXPECT_EQ(event->from, expected.from);
        EXPECT_NE(event->kind, Kind::created);
    }
    return false;
}

// One real change to a file or folder. watchFolder decides which of the two is created and
// watched, and act receives its path.
struct LiveCase
{
    const char* name;
    bool watchFolder;
    std::function<void(const QString& watched)> act;
    Kind expected;
};

class LiveWatch : public testing::TestWithParam<LiveCase>
{
};

}  // namespace

TEST_P(Coalescing, YieldsTheFirstRuleThatApplies)
{
    EXPECT_EQ(LocalWatch::coalesce(GetParam().delivery, kPath), GetParam().expected);
}

// The order inside a delivery does not matter, only the rank: delete, rename, write, attributes.
// An entry that appears, goes or is renamed counts as a write to the folder, so creating /w/f
// gives modified(/w). Changed content or attributes of /w/f give nothing. The second field of a
// delivery asks for a rescan, and it yields modified even with no events.
INSTANTIATE_TEST_SUITE_P(
    Cases, Coalescing,
    testing::Values(CoalesceCase{"DeleteWinsOverEverything",
                                 {{Event::modified(kPath), Event::attributesChanged(kPath),
                                   Event::renamed(kPath, kPath), Event::deleted(kPath)}},
                                 Event::deleted(kPath)},
                    CoalesceCase{"RenameWinsOverWrite",
                                 {{Event::modified(kPath), Event::renamed(kPath, kPath)}},
                                 Event::renamed(kPath, kPath)},
                    CoalesceCase{"WriteWinsOverAttributes",
                                 {{Event::attributesChanged(kPath), Event::modified(kPath)}},
                                 Event::modified(kPath)},
                    CoalesceCase{
                        "Attributes", {{Event::attributesChanged(kPath)}}, Event::attributesChanged(kPath)},
                    CoalesceCase{"EntryCreatedIsAFolderChange",
                                 {{Event::created(QStringLiteral("/w/f"))}},
                                 Event::modified(kPath)},
                    CoalesceCase{"EntryDeletedIsAFolderChange",
                                 {{Event::deleted(QStringLiteral("/w/f"))}},
                                 Event::modified(kPath)},
                    CoalesceCase{"EntryRenamedIsAFolderChange",
                                 {{Event::renamed(QStringLiteral("/w/a"), QStringLiteral("/w/b"))}},
                                 Event::modified(kPath)},
                    CoalesceCase{"EntryMovedInIsAFolderChange",
                                 {{Event::renamed(QStringLiteral("/v/a"), QStringLiteral("/w/b"))}},
                                 Event::modified(kPath)},
                    CoalesceCase{"ChangesInsideEntriesAreNotReported",
                                 {{Event::modified(QStringLiteral("/w/f")),
                                   Event::attributesChanged(QStringLiteral("/w/f"))}},
                                 std::nullopt},
                    CoalesceCase{"RescanIsAChange", {{}, true}, Event::modified(kPath)},
                    CoalesceCase{"EmptyYieldsNothing", {}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LiveWatch, YieldsTheEventNamingTheWatchedPath)
{
    test::TempDir dir;
    const QString watched = GetParam().watchFolder ? dir.mkdir(QStringLiteral("folder"))
                                                   : dir.file(QStringLiteral("file"), "old");
    // The watch has to be in place before act runs, because inotify reports only changes made
    // after the registration.
    LocalWatch watch;
    auto stream = watch.watch(watched);
    GetParam().act(watched);
    // A rename carries the watched path on both sides. The new name, such as "file.new", is not
    // reported.
    const FileSystemEvent expected{GetParam().expected, watched,
                                   GetParam().expected == Kind::renamed ? watched : QString()};
    EXPECT_TRUE(yields(stream, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveWatch,
    testing::Values(LiveCase{"Write", false,
                             [](const QString& path) {
                                 QFile file(path);
                                 ASSERT_TRUE(file.open(QIODevice::Append));
                                 // The data may sit in QFile's buffer until the file is closed at
                                 // the end of the lambda, which is when the write surely reaches
                                 // the disk.
                                 file.write("more");
                             },
                             Kind::modified},
                    LiveCase{"Permissions", false,
                             [](const QString& path) { ::chmod(PathCodec::encode(path).constData(), 0600); },
                             Kind::attributesChanged},
                    LiveCase{"Rename", false,
                             [](const QString& path) { QFile::rename(path, path + QStringLiteral(".new")); },
                             Kind::renamed},
                    LiveCase{"Delete", false, [](const QString& path) { QFile::remove(path); },
                             Kind::deleted},
                    LiveCase{"EntryCreatedInFolder", true,
                             [](const QString& path) {
                                 // Opening for writing creates the entry, and the folder's stream
                                 // must report that as modified, not as created.
                                 QFile file(path + QStringLiteral("/new"));
                                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                             },
                             Kind::modified}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalWatch, MissingPathEndsAtOnceAndRegistersNothing)
{
    test::TempDir dir;
    LocalWatch watch;
    auto stream = watch.watch(dir(QStringLiteral("missing")));
    // Called without a time limit, so the stream must already have ended when watch() returns it.
    EXPECT_FALSE(stream.next().has_value());
    EXPECT_TRUE(watch.watchedPaths().isEmpty());
}

TEST(LocalWatch, CancellingTheStreamStopsOnlyItsOwnWatcher)
{
    test::TempDir dir;
    InotifyWatcher inotify;
    LocalWatch watch(inotify);
    auto first = watch.watch(dir.path());
    auto second = watch.watch(dir.path());
    // Two streams on one path list it only once.
    EXPECT_EQ(watch.watchedPaths(), QStringList{dir.path()});

    first.cancel();
    // The path stays registered as long as one stream still uses it, and the second stream must go
    // on receiving events.
    EXPECT_EQ(watch.watchedPaths(), QStringList{dir.path()});
    dir.file(QStringLiteral("new"));
    EXPECT_TRUE(yields(second, Event::modified(dir.path())));

    second.cancel();
    EXPECT_TRUE(watch.watchedPaths().isEmpty());
    // Checked on the watcher itself, so that a registration left behind after the path is
    // forgotten would show.
    EXPECT_EQ(inotify.watchCount(), 0);
}

TEST(LocalWatch, DroppingTheStreamStopsItsWatcher)
{
    test::TempDir dir;
    InotifyWatcher inotify;
    LocalWatch watch(inotify);
    // The returned stream is not kept, so it is destroyed at the end of this statement, and its
    // watcher has to go with it.
    watch.watch(dir.path());
    EXPECT_TRUE(watch.watchedPaths().isEmpty());
    EXPECT_EQ(inotify.watchCount(), 0);
}

TEST(LocalWatch, UnwatchFinishesEveryStreamOfThePath)
{
    test::TempDir dir;
    const QString other = dir.mkdir(QStringLiteral("other"));
    InotifyWatcher inotify;
    LocalWatch watch(inotify);
    auto first = watch.watch(dir.path());
    auto second = watch.watch(dir.path());
    auto kept = watch.watch(other);

    // Ends both streams of this path, but leaves the one for the subfolder alone, even though that
    // lies below it.
    watch.unwatch(dir.path());
    EXPECT_FALSE(nextEvent(first).has_value());
    EXPECT_FALSE(nextEvent(second).has_value());
    EXPECT_EQ(watch.watchedPaths(), QStringList{other});

    // Unwatching a path that was not watched must change nothing; the kept stream ends only
    // through unwatchAll.
    watch.unwatch(dir(QStringLiteral("never-watched")));
    watch.unwatchAll();
    EXPECT_FALSE(nextEvent(kept).has_value());
    EXPECT_EQ(inotify.watchCount(), 0);
}

TEST(LocalWatch, StreamOutlivingItsWatchEnds)
{
    test::TempDir dir;
    InotifyWatcher inotify;
    // The LocalWatch is destroyed when the lambda returns, while the stream lives on outside.
    AsyncStream<FileSystemEvent> stream = [&] {
        LocalWatch watch(inotify);
        return watch.watch(dir.path());
    }();
    EXPECT_FALSE(nextEvent(stream).has_value());
    // Cancelling now, after the LocalWatch is gone, must have no further effect, so the stream
    // cannot rely on that object still existing.
    stream.cancel();
    EXPECT_EQ(inotify.watchCount(), 0);
}

}  // namespace localWatchTest
