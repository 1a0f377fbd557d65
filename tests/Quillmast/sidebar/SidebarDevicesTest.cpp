/*
 * Checks the list of devices and the trash row in the sidebar: scanning off the GUI thread,
 * hiding, rescans after mounts and trashings, ejecting, and opening the trash. make() builds a
 * SidebarDevices whose scan, trash timer, eject and file manager calls are replaced by lambdas
 * that record into the fixture or read from it. What a test puts into those members before make(),
 * above all m_scan, decides how the object behaves. Results arrive through the event loop, so the
 * tests wait for isLoaded() or devicesChanged before they look at the rows.
 */
#include "Quillmast/model/sidebar/SidebarDevices.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/InotifyWatcher.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/IoPool.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

// An overlay of empty folders mounted at folder + "/overlay": a volume the
// sidebar lists (it hides memory file systems such as a tmpfs). Mounting
// needs root: without it the test fails in CI and is skipped elsewhere.
class OverlayVolume
{
public:
    // Tries to mount in the constructor but doesn't fail there: it keeps the reason in m_failure,
    // and the test must call isUsable() before it relies on path().
    OverlayVolume(test::TempDir& scratch, const QString& folder)
        : m_mountPoint(folder + QStringLiteral("/overlay"))
    {
        QDir().mkpath(m_mountPoint);
        const QByteArray options = "lowerdir=" + PathCodec::encode(scratch.mkdir(QStringLiteral("lower")))
            + ",upperdir=" + PathCodec::encode(scratch.mkdir(QStringLiteral("upper")))
            + ",workdir=" + PathCodec::encode(scratch.mkdir(QStringLiteral("work")));
        // errno is read right after the failed call, before another library call can change it.
        if (::mount("overlay", PathCodec::encode(m_mountPoint).constData(), "overlay", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_failure = QStringLiteral("cannot mount an overlay (it needs root): ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~OverlayVolume()
    {
        // MNT_DETACH takes the mount out of the tree at once even if something still has a file or
        // folder open in it, so cleanup isn't held up by a busy volume.
        if (m_mounted)
            ::umount2(PathCodec::encode(m_mountPoint).constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time, or while the other object still counts
    // on it.
    OverlayVolume(const OverlayVolume&) = delete;
    OverlayVolume& operator=(const OverlayVolume&) = delete;

    QString path() const { return m_mountPoint; }
    bool isUsable() const
    {
        if (m_mounted)
            return true;
        // GTEST_SKIP() contains a return without a value, which a function returning bool can't
        // have, hence the lambda. Neither branch ends the calling test, so the caller has to
        // return when it gets false.
        if (qEnvironmentVariableIsSet("CI"))
            ADD_FAILURE() << m_failure.toStdString();
        else
            [this] { GTEST_SKIP() << m_failure.toStdString(); }();
        return false;
    }

private:
    QString m_mountPoint;
    QString m_failure;
    bool m_mounted = false;
};

// An upper limit, not a delay: qWaitFor() returns as soon as its condition holds, so a large value
// costs time just when a test fails.
constexpr int kWaitMs = 20000;

class SidebarDevicesTest : public ::testing::Test
{
protected:
    // Lets go of a scan that still waits on the gate, for example after an assertion ended the
    // test early; otherwise its pool thread would stay blocked. The scan lambdas hold their own
    // shared pointer to the gate, so it outlives the fixture if need be.
    ~SidebarDevicesTest() override { m_gate->release(100); }

    std::unique_ptr<SidebarDevices> make()
    {
        SidebarDevices::Services services{*m_defaults, m_prompter};
        services.watcher = &m_watcher;
        services.trashPath = m_trash;
        services.mountInfoPath = m_mountInfoPath;
        // A scan set by the test wins; otherwise a real DeviceScan runs on the made-up
        // environment. That environment is captured by value because the scan runs on another
        // thread and must not read the fixture's members there.
        services.scan = m_scan ? m_scan : [environment = environment()](const QSet<QString>& hidden) {
            return DeviceScan::scan(hidden, environment);
        };
        // Nothing runs until the test calls m_pending itself, which replaces the timer. A later
        // request overwrites an earlier one, so m_pending holds the newest work and m_scheduled
        // tells how often it was asked for.
        services.scheduleTrashReload = [this](std::function<void()> work) {
            ++m_scheduled;
            m_pending = std::move(work);
        };
        // m_ejectFailure is read when the call is made, so a test can set it after make() as well.
        // No value means that the volume was ejected; a text is the reason it was not.
        services.eject = [this](const QString& path) {
            m_ejectCalls.append(path);
            return m_ejectFailure;
        };
        services.openInFileManager = [this](const QString& path) { m_shownInFileManager.append(path); };
        return std::make_unique<SidebarDevices>(std::move(services));
    }

    // Describes a machine with two mounts in the kernel's mountinfo format: an ext4 root and a
    // vfat stick at m_media + "/stick". With m_media as the mount root, a scan lists "/", the
    // stick and the trash. The lambdas copy m_media, so they don't depend on the fixture.
    DeviceScanEnvironment environment() const
    {
        DeviceScanEnvironment environment;
        environment.mountInfo = [media = m_media] {
            return QByteArray("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:17 / ") + media.toUtf8()
                + "/stick rw - vfat /dev/sdb1 rw\n";
        };
        environment.mountRoots = [media = m_media] { return QStringList{media}; };
        environment.trashPath = m_trash;
        return environment;
    }

    // The assertion returns from this helper alone. After a timeout the calling test is marked as
    // failed but carries on with its next line.
    static void waitLoaded(SidebarDevices& devices)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return devices.isLoaded(); }, kWaitMs));
    }

    static QStringList paths(const SidebarDevices& devices)
    {
        QStringList paths;
        for (const auto& item : devices.items())
            paths << item.path;
        return paths;
    }

    static DeviceScanResult rowsNamed(const QString& name)
    {
        return DeviceScanResult{{{QStringLiteral("/"), name, QStringLiteral("drive-harddisk")}}, {}, {}};
    }

    test::TempDir m_dir;
    QString m_trash = m_dir.mkdir(QStringLiteral("data/Trash/files"));
    QString m_media = m_dir.mkdir(QStringLiteral("media/me"));
    // Held by pointer so that a test can destroy it and open the same file again, as a restart
    // would.
    std::unique_ptr<UserDefaults> m_defaults
        = std::make_unique<UserDefaults>(m_dir(QStringLiteral("defaults.json")));
    test::ScriptedPrompter m_prompter;
    InotifyWatcher m_watcher;
    std::function<DeviceScanResult(const QSet<QString>&)> m_scan;
    QString m_mountInfoPath;
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_scheduled = 0;
    std::function<void()> m_pending;
    QStringList m_ejectCalls;
    std::optional<QString> m_ejectFailure;
    QStringList m_shownInFileManager;
};

TEST_F(SidebarDevicesTest, TheFirstFillRunsOffTheGuiThread)
{
    m_scan = [gate = m_gate](const QSet<QString>&) {
        gate->acquire();
        return rowsNamed(QStringLiteral("File System"));
    };
    auto devices = make();
    // No event loop has run since make(), so the spy is in place before the result of the first
    // scan can be delivered, even if that scan were quick.
    QSignalSpy changed(devices.get(), &SidebarDevices::devicesChanged);

    // A scan that hangs, as on a dead network mount, leaves the start free.
    EXPECT_FALSE(devices->isLoaded());
    EXPECT_TRUE(devices->items().isEmpty());
    m_gate->release();

    waitLoaded(*devices);
    EXPECT_EQ(paths(*devices), QStringList{"/"});
    // The first fill announces itself once, although the rows and the loaded state both change.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SidebarDevicesTest, ANewUserGetsAnEmptyTrashRowAndItsWatch)
{
    test::ScopedHome home;
    const QString trash = AppPaths::trashFilesDir();
    ASSERT_FALSE(LocalFileInfo::exists(trash));
    // With no trash path given, the object has to find the one in the temporary home by itself, as
    // trashPath() confirms below. The scan environment copied m_trash, so it gets the same path by
    // hand.
    m_trash.clear();
    DeviceScanEnvironment environment = this->environment();
    environment.trashPath = trash;
    m_scan = [environment](const QSet<QString>& hidden) { return DeviceScan::scan(hidden, environment); };
    auto devices = make();
    waitLoaded(*devices);

    EXPECT_EQ(devices->trashPath(), trash);
    EXPECT_EQ(devices->items().last().path, trash);
    EXPECT_EQ(devices->items().last().icon, "user-trash");
    // The home trash needs "files" and "info" side by side below one folder. None of the three
    // existed before, and each must be created for the owner alone.
    for (const QString& folder : {LocalPath::parent(trash), trash, LocalPath::parent(trash) + "/info"}) {
        ASSERT_TRUE(LocalFileInfo::isFolder(folder)) << folder.toStdString();
        EXPECT_EQ(LocalFileInfo::status(folder)->permissions, 0700u);
    }

    m_dir.file(QStringLiteral("first.txt"));
    // Moving a file into the new folder proves that the watch was set after the folder was
    // created: the work it schedules ends up in m_pending.
    ASSERT_TRUE(QFile::rename(m_dir(QStringLiteral("first.txt")), trash + "/first.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(m_pending); }, kWaitMs));
}

TEST_F(SidebarDevicesTest, ANewerRescanWinsOverAnOlderOneStillRunning)
{
    // The first scan hides nothing and hangs until released; the newer one,
    // after a device was hidden, ends at once.
    m_scan = [gate = m_gate](const QSet<QString>& hidden) {
        if (hidden.isEmpty())
            gate->acquire();
        return rowsNamed(hidden.isEmpty() ? QStringLiteral("old") : QStringLiteral("new"));
    };
    auto devices = make();
    QSignalSpy changed(devices.get(), &SidebarDevices::devicesChanged);

    // Starts the second scan while the first still waits on the gate. The path need not exist; it
    // just makes the hidden set non-empty, which tells the scan lambda to return "new" at once.
    devices->hideDevice(QStringLiteral("/mnt/gone"));
    waitLoaded(*devices);
    m_gate->release();
    // Once the pool is idle the older scan's end is queued; handling it must change nothing.
    ASSERT_TRUE(ioPool()->waitForDone(kWaitMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(devices->items().first().name, "new");
    // One announcement, from the newer scan. The older result must be dropped before it touches
    // the rows, or the name would fall back to "old" and the count rise to 2.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SidebarDevicesTest, HiddenDevicesStayHiddenAcrossARestartUntilShowAll)
{
    const QString stick = m_media + "/stick";
    auto devices = make();
    waitLoaded(*devices);
    ASSERT_EQ(paths(*devices), (QStringList{"/", stick, m_trash}));

    QSignalSpy changed(devices.get(), &SidebarDevices::devicesChanged);
    devices->hideDevice(stick);
    // Hiding takes effect through a rescan that ends later, so the rows are compared after
    // devicesChanged and not straight after the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, kWaitMs));
    EXPECT_EQ(paths(*devices), (QStringList{"/", m_trash}));
    EXPECT_EQ(m_defaults->value(SidebarDevices::hiddenDevicesKey), QVariantList{stick});

    // The order matters: the devices were given *m_defaults, so they go first, and the old
    // UserDefaults is gone before the new one opens the same file.
    devices.reset();
    m_defaults.reset();
    m_defaults = std::make_unique<UserDefaults>(m_dir(QStringLiteral("defaults.json")));
    devices = make();
    waitLoaded(*devices);
    EXPECT_EQ(devices->hiddenDevicePaths(), QSet<QString>{stick});
    EXPECT_EQ(paths(*devices), (QStringList{"/", m_trash}));

    QSignalSpy shown(devices.get(), &SidebarDevices::devicesChanged);
    devices->showAllDevices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kWaitMs));
    EXPECT_EQ(paths(*devices), (QStringList{"/", stick, m_trash}));
    // Showing all devices leaves an empty array under the key and doesn't remove the key.
    EXPECT_EQ(m_defaults->typeOf(SidebarDevices::hiddenDevicesKey), UserDefaults::StoredType::array);
    EXPECT_EQ(m_defaults->value(SidebarDevices::hiddenDevicesKey), QVariantList());
}

TEST_F(SidebarDevicesTest, AStoredValueThatIsNotAListOfTextsHidesNothing)
{
    // A single text is not read as a list of one path, and one number spoils the whole list, so
    // "/a" isn't hidden either.
    for (const QVariant& stored :
         {QVariant(QStringLiteral("/mnt")), QVariant(QVariantList{QStringLiteral("/a"), 3})}) {
        m_defaults->set(SidebarDevices::hiddenDevicesKey, stored);
        auto devices = make();
        EXPECT_TRUE(devices->hiddenDevicePaths().isEmpty());
        waitLoaded(*devices);
    }
}

TEST_F(SidebarDevicesTest, TenTrashingsCauseOneRescanThatFillsTheTrashIcon)
{
    auto devices = make();
    waitLoaded(*devices);
    ASSERT_EQ(devices->items().last().icon, "user-trash");
    ASSERT_EQ(devices->scansStarted(), 1);

    // A second subscriber of the same watch sees the last event after the
    // sidebar's handler has queued its reaction to every earlier one.
    std::atomic_bool markerSeen = false;
    const auto marker = m_watcher.subscribe(m_trash, [&](const InotifyWatcher::Delivery& delivery) {
        for (const FileSystemEvent& event : delivery.events) {
            if (event.path().endsWith(QStringLiteral("/marker")))
                markerSeen = true;
        }
    });
    ASSERT_NE(marker, 0u);
    // The files are made outside and then renamed into the trash, so each one arrives there as a
    // move, the way trashing a file does.
    for (int i = 0; i < 10; ++i) {
        const QString outside = m_dir.file(QStringLiteral("file%1.txt").arg(i), "x");
        ASSERT_TRUE(QFile::rename(outside, m_trash + QStringLiteral("/file%1.txt").arg(i)));
    }
    m_dir.file(QStringLiteral("data/Trash/files/marker"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return markerSeen.load(); }, kWaitMs));
    // The handler refers to the local markerSeen, so it is taken off the watcher before that
    // variable goes out of scope.
    m_watcher.unsubscribe(marker);
    QCoreApplication::processEvents();

    // How many batches the events arrive in isn't fixed, so the test asks for at least one
    // request. The scan count is exact: it stays at 1, the first fill, until the held work runs,
    // and then becomes 2.
    EXPECT_GE(m_scheduled, 1);
    EXPECT_EQ(devices->scansStarted(), 1);
    QSignalSpy changed(devices.get(), &SidebarDevices::devicesChanged);
    ASSERT_TRUE(m_pending);
    m_pending();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, kWaitMs));
    EXPECT_EQ(devices->scansStarted(), 2);
    EXPECT_EQ(devices->items().last().path, m_trash);
    EXPECT_EQ(devices->items().last().icon, "user-trash-full");
}

TEST_F(SidebarDevicesTest, MountingAndUnmountingBelowAMountRootRescans)
{
    m_mountInfoPath = QStringLiteral("/proc/self/mountinfo");
    DeviceScanEnvironment system = DeviceScanEnvironment::system();
    // Mixes the two worlds: mounts and free space come from the running system, while the mount
    // root and the trash stay in the temporary folder. Volumes of the test machine outside m_media
    // therefore don't show up in the list.
    DeviceScanEnvironment real = environment();
    real.mountInfo = system.mountInfo;
    real.space = system.space;
    m_scan = [real](const QSet<QString>& hidden) { return DeviceScan::scan(hidden, real); };
    auto devices = make();
    waitLoaded(*devices);
    ASSERT_EQ(paths(*devices), (QStringList{"/", m_trash}));

    // Declared before the volume so that it is destroyed after it: the overlay's lower, upper and
    // work folders live here and must outlast the mount.
    test::TempDir scratch;
    auto volume = std::make_unique<OverlayVolume>(scratch, m_media);
    if (!volume->isUsable())
        return;
    // Copied because the volume object is destroyed further down, while its path is still needed
    // to see the row disappear.
    const QString mounted = volume->path();
    ASSERT_TRUE(QTest::qWaitFor([&] { return paths(*devices).contains(mounted); }, kWaitMs));
    EXPECT_EQ(paths(*devices), (QStringList{"/", mounted, m_trash}));
    EXPECT_TRUE(devices->isEjectableVolume(mounted));
    EXPECT_TRUE(devices->freeSpace().value(mounted).endsWith(" free"));

    // Destroying the volume unmounts it. The row must then go without any call to the devices
    // object.
    volume.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paths(*devices).contains(mounted); }, kWaitMs));
}

TEST_F(SidebarDevicesTest, EjectingReportsTheVolumeOrExplainsTheFailure)
{
    struct Case
    {
        const char* name;
        std::optional<QString> failure;
    };
    const QList<Case> cases{
        {"ejected", std::nullopt},
        {"busy", QStringLiteral("Error unmounting /dev/sdb1: target is busy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stick = m_media + "/stick";
        m_ejectCalls.clear();
        m_ejectFailure = c.failure;
        auto devices = make();
        waitLoaded(*devices);
        QSignalSpy ejected(devices.get(), &SidebarDevices::volumeEjected);
        // The alert must be announced to the prompter before the eject starts. In the successful
        // case nothing is expected, so isDone() holds from the start.
        if (c.failure)
            m_prompter.expect(QStringLiteral("Could not eject volume"), AlertAnswer::button(0));

        QCoro::waitFor(devices->ejectVolume(stick));

        EXPECT_EQ(m_ejectCalls, QStringList{stick});
        EXPECT_TRUE(m_prompter.isDone());
        if (c.failure) {
            EXPECT_EQ(ejected.count(), 0);
            EXPECT_EQ(m_prompter.asked().last().informativeText, *c.failure);
            EXPECT_EQ(m_prompter.asked().last().buttonTitles(), QStringList{"OK"});
            // A failed eject leaves the row in place, as the volume is still mounted.
            EXPECT_TRUE(paths(*devices).contains(stick));
        } else {
            ASSERT_EQ(ejected.count(), 1);
            EXPECT_EQ(ejected.first().first().toString(), stick);
        }
    }
}

TEST_F(SidebarDevicesTest, AReadableTrashOpensInThePane)
{
    m_dir.file(QStringLiteral("data/Trash/files/old.txt"));
    auto devices = make();
    QSignalSpy chosen(devices.get(), &SidebarDevices::pathChosen);

    // There is no waitLoaded() here: opening the trash must not depend on the first scan having
    // finished. A readable folder is passed on through pathChosen, with no question asked.
    QCoro::waitFor(devices->openTrash(m_trash));

    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().toString(), m_trash);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(SidebarDevicesTest, ATrashThatCannotBeReadOffersTheFileManager)
{
    struct Case
    {
        const char* name;
        int button;
        QStringList shown;
    };
    // This path is never created, so reading it fails with "No such file or directory", the text
    // that the alert has to repeat.
    const QString gone = m_dir(QStringLiteral("gone/Trash/files"));
    // The button number is the position in the alert's list of titles: 0 opens the unreadable path
    // in the file manager, 1 cancels and does nothing. Neither choice may emit pathChosen, since
    // the pane can't show the folder.
    const QList<Case> cases{
        {"Open in File Manager", 0, {gone}},
        {"Cancel", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_shownInFileManager.clear();
        auto devices = make();
        QSignalSpy chosen(devices.get(), &SidebarDevices::pathChosen);
        m_prompter.expect(QStringLiteral("Quillmast cannot show the Trash"), AlertAnswer::button(c.button));

        QCoro::waitFor(devices->openTrash(gone));

        const Alert& alert = m_prompter.asked().last();
        EXPECT_EQ(alert.informativeText, "The Trash folder could not be read: No such file or directory");
        EXPECT_EQ(alert.buttonTitles(), (QStringList{"Open in File Manager", "Cancel"}));
        EXPECT_EQ(m_shownInFileManager, c.shown);
        EXPECT_EQ(chosen.count(), 0);
    }
}

}  // namespace
