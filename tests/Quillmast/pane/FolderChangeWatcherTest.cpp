/*
 * Checks which changes make a watched folder need a new listing. The first part passes hand-made
 * deliveries to the filter isRelevant() and touches no disk. The second part creates watchers on a
 * real temporary folder, changes it and runs the event loop until the callback has counted a
 * change. Where silence is expected, a probe on the same inotify watcher first shows that the
 * events were delivered, since a counter at zero could also mean that they are still on their way.
 */
#include "Quillmast/model/pane/FolderChangeWatcher.h"

#include "tests/Quillmast/pane/InotifyProbe.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace folderChangeWatcherTest {

namespace {

// --- the filter ---

struct FilterCase
{
    // Becomes the test's name suffix once other characters are replaced, so it must stay unique
    // even then.
    const char* name;
    InotifyWatcher::Delivery delivery;
    bool relevant;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kFolder = QStringLiteral("/data/watched");

QString inFolder(const char* relative)
{
    return kFolder + QLatin1Char('/') + QLatin1String(relative);
}

// A set rescan flag stands for lost events; the list may then be empty.
InotifyWatcher::Delivery deliveryOf(QList<FileSystemEvent> events, bool rescan = false)
{
    return InotifyWatcher::Delivery{std::move(events), rescan};
}

class FolderChangeFilterTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FolderChangeFilterTest, TellsWhetherTheFolderMustBeListedAgain)
{
    // The filter takes the folder as a lower-case key. That is what lets the event for
    // "/DATA/Watched/A.txt" match the folder "/data/watched".
    EXPECT_EQ(FolderChangeWatcher::isRelevant(GetParam().delivery, kFolder.toLower()), GetParam().relevant);
}

// The table fixes the filter's rule. A direct entry counts, at either end of a rename, and so does
// the removal or renaming of the folder itself. The folder's own attributes and writes do not
// count, nor does anything deeper. "/data/watched2/a.txt" begins with the folder's path but lacks
// the slash after it, so it must not match. In a mixed delivery one relevant event is enough, even
// when it comes last.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, FolderChangeFilterTest,
    ::testing::Values(
        FilterCase{"lost events mean rescan", deliveryOf({}, true), true},
        FilterCase{"nothing", deliveryOf({}), false},
        FilterCase{"entry created", deliveryOf({FileSystemEvent::created(inFolder("a.txt"))}), true},
        FilterCase{"entry written", deliveryOf({FileSystemEvent::modified(inFolder("a.txt"))}), true},
        FilterCase{"entry deleted", deliveryOf({FileSystemEvent::deleted(inFolder("a.txt"))}), true},
        FilterCase{"entry touched", deliveryOf({FileSystemEvent::attributesChanged(inFolder("a.txt"))}),
                   true},
        FilterCase{"entry renamed in place",
                   deliveryOf({FileSystemEvent::renamed(inFolder("a.txt"), inFolder("b.txt"))}), true},
        FilterCase{
            "entry moved out",
            deliveryOf({FileSystemEvent::renamed(inFolder("a.txt"), QStringLiteral("/elsewhere/a.txt"))}),
            true},
        FilterCase{
            "entry moved in",
            deliveryOf({FileSystemEvent::renamed(QStringLiteral("/elsewhere/a.txt"), inFolder("a.txt"))}),
            true},
        FilterCase{"folder removed", deliveryOf({FileSystemEvent::deleted(kFolder)}), true},
        FilterCase{"folder renamed", deliveryOf({FileSystemEvent::renamed(kFolder, kFolder)}), true},
        FilterCase{"folder's own attributes", deliveryOf({FileSystemEvent::attributesChanged(kFolder)}),
                   false},
        FilterCase{"folder's own write", deliveryOf({FileSystemEvent::modified(kFolder)}), false},
        FilterCase{"inside a subfolder", deliveryOf({FileSystemEvent::created(inFolder("sub/inner.txt"))}),
                   false},
        FilterCase{"renamed inside a subfolder",
                   deliveryOf({FileSystemEvent::renamed(inFolder("sub/a"), inFolder("sub/b"))}), false},
        FilterCase{"a sibling sharing the name's start",
                   deliveryOf({FileSystemEvent::created(QStringLiteral("/data/watched2/a.txt"))}), false},
        FilterCase{"the parent's other entry",
                   deliveryOf({FileSystemEvent::deleted(QStringLiteral("/data/other"))}), false},
        FilterCase{"letter case differs",
                   deliveryOf({FileSystemEvent::created(QStringLiteral("/DATA/Watched/A.txt"))}), true},
        FilterCase{"one relevant event among ignored ones",
                   deliveryOf({FileSystemEvent::attributesChanged(kFolder),
                               FileSystemEvent::modified(inFolder("sub/x")),
                               FileSystemEvent::deleted(inFolder("gone.txt"))}),
                   true}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        // Test names take only letters, digits and underscores: "folder's own write" becomes
        // "folder_s_own_write".
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(FolderChangeFilter, AnEntryOfTheRootFolderCounts)
{
    // The root's key already ends in a slash, so a prefix made by adding another would be "//" and
    // miss "/x". "/x/y" lies one level deeper and is ignored.
    EXPECT_TRUE(FolderChangeWatcher::isRelevant(deliveryOf({FileSystemEvent::created(QStringLiteral("/x"))}),
                                                QStringLiteral("/")));
    EXPECT_FALSE(FolderChangeWatcher::isRelevant(
        deliveryOf({FileSystemEvent::created(QStringLiteral("/x/y"))}), QStringLiteral("/")));
}

// --- real inotify ---

class FolderChangeWatcherTest : public ::testing::Test
{
protected:
    // The path is made canonical because events are compared by real path, and the temporary
    // directory may itself lie behind a link. The contents are created here, before a test starts
    // its watcher, so they do not count as changes.
    FolderChangeWatcherTest()
        : m_folder(QDir(m_dir.mkdir(QStringLiteral("Watched"))).canonicalPath())
    {
        m_dir.file(QStringLiteral("Watched/existing.txt"), "x");
        m_dir.mkdir(QStringLiteral("Watched/sub"));
    }

    std::unique_ptr<FolderChangeWatcher> watch(const QString& path)
    {
        return FolderChangeWatcher::create(
            path, [count = m_changes] { ++*count; }, m_inotify);
    }

    QString entry(const char* relative) const
    {
        return m_folder + QLatin1Char('/') + QLatin1String(relative);
    }
    bool waitForChange() const
    {
        // Runs the event loop while waiting, so calls queued for this thread can arrive. It
        // returns at the first change and gives up after ten seconds.
        return QTest::qWaitFor([this] { return *m_changes > 0; }, 10000);
    }

    // Must be declared before m_folder, whose initializer creates a directory in it.
    test::TempDir m_dir;
    const QString m_folder;
    InotifyWatcher m_inotify;
    // Shared with the callback, which holds its own reference and does not capture the fixture. A
    // call that comes late still finds a live counter.
    std::shared_ptr<std::atomic<int>> m_changes = std::make_shared<std::atomic<int>>(0);
};

struct ChangeCase
{
    const char* name;
    std::function<void(const QString& folder)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FolderChangeKindsTest : public FolderChangeWatcherTest, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(FolderChangeKindsTest, EachChangeOfTheFolderIsReported)
{
    // The watcher has to exist before the change is made, as inotify reports nothing that happened
    // earlier.
    const auto watcher = watch(m_folder);
    ASSERT_TRUE(watcher);
    GetParam().change(m_folder);
    EXPECT_TRUE(waitForChange());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderChangeKindsTest,
    ::testing::Values(
        ChangeCase{"create", [](const QString& f) { QFile(f + "/new.txt").open(QIODevice::WriteOnly); }},
        ChangeCase{"touch",
                   [](const QString& f) {
                       QFile file(f + "/existing.txt");
                       // setFileTime() needs an open file. Nothing is written, so the content
                       // stays as it was and only the time changes.
                       file.open(QIODevice::ReadWrite);
                       file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)),
                                        QFileDevice::FileModificationTime);
                   }},
        ChangeCase{"delete", [](const QString& f) { QFile::remove(f + "/existing.txt"); }},
        ChangeCase{"rename entry",
                   [](const QString& f) { QFile::rename(f + "/existing.txt", f + "/moved.txt"); }},
        ChangeCase{"rename folder", [](const QString& f) { QDir().rename(f, f + "-renamed"); }},
        ChangeCase{"remove folder", [](const QString& f) { QDir(f).removeRecursively(); }}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        // The names in this table hold just letters and spaces, so replacing the spaces is enough:
        // "rename entry" becomes "rename_entry".
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(FolderChangeWatcherTest, ChangesInsideASubfolderAndOfTheFolderItselfAreNotReported)
{
    const auto watcher = watch(m_folder);
    ASSERT_TRUE(watcher);
    // Both probes subscribe after the watcher, so what they have seen has already reached it. The
    // second one is needed because the probe on the folder does not prove that an event inside the
    // subfolder was delivered.
    test::InotifyProbe probe(m_inotify, m_folder);
    test::InotifyProbe subProbe(m_inotify, entry("sub"));
    m_dir.file(QStringLiteral("Watched/sub/inner.txt"), "deep");
    ASSERT_TRUE(subProbe.waitForEvent(entry("sub/inner.txt")));
    // This changes the folder's own mode, which is the second kind of change that must go
    // unreported. It also runs the calls queued so far, so the counter read next is final.
    ASSERT_TRUE(probe.settle());
    EXPECT_EQ(*m_changes, 0);

    // A direct entry is reported by the same watcher, which shows that the zero above did not come
    // from a dead watch.
    m_dir.file(QStringLiteral("Watched/direct.txt"), "direct");
    EXPECT_TRUE(waitForChange());
}

TEST_F(FolderChangeWatcherTest, AFolderReachedThroughALinkIsMatchedByItsRealPath)
{
    const QString link = m_dir.symlink(m_folder, QStringLiteral("Link"));
    const auto watcher = watch(link);
    ASSERT_TRUE(watcher);
    // The key comes from the link's target, not from the link's own name.
    EXPECT_EQ(watcher->folderKey(), m_folder.toLower());
    // Written by way of the link, yet the event must match under the real path.
    m_dir.file(QStringLiteral("Link/through-link.txt"), "x");
    EXPECT_TRUE(waitForChange());
}

TEST_F(FolderChangeWatcherTest, AFolderThatCannotBeWatchedGivesNoWatcher)
{
    EXPECT_EQ(watch(entry("missing")), nullptr);
    // The failed attempt must leave no watch behind.
    EXPECT_EQ(m_inotify.watchCount(), 0);
}

TEST_F(FolderChangeWatcherTest, NothingIsReportedAfterStopWhichMayBeRepeated)
{
    auto watcher = watch(m_folder);
    ASSERT_TRUE(watcher);
    watcher->stop();
    // The second call finds the watcher stopped already and must change nothing.
    watcher->stop();
    EXPECT_EQ(m_inotify.watchCount(), 0);

    // Created only after the count was checked, because the probe's own subscription adds a watch.
    test::InotifyProbe probe(m_inotify, m_folder);
    m_dir.file(QStringLiteral("Watched/after-stop.txt"), "x");
    // Once the probe has seen the file, a stopped watcher has had its chance to report it, so zero
    // now means silence.
    ASSERT_TRUE(probe.waitForEvent(entry("after-stop.txt")));
    EXPECT_EQ(*m_changes, 0);
    // Destroying a watcher that was stopped by hand is part of the test as well.
    watcher.reset();
}

TEST_F(FolderChangeWatcherTest, DestroyingAWatcherStopsIt)
{
    // The returned pointer is a temporary; resetting it destroys the watcher without a call to
    // stop().
    watch(m_folder).reset();
    EXPECT_EQ(m_inotify.watchCount(), 0);
}

}  // namespace

}  // namespace folderChangeWatcherTest
