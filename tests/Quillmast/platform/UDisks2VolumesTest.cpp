/*
 * Checks how mounted volumes are read from the UDisks2 service and ejected through it, with a fake
 * service on a private bus in its place. The fixture tests describe disks to the fake, make the
 * blocking call on a worker thread while the main thread keeps its event loop turning, then
 * compare the answer or the calls the fake recorded. The last test uses no fixture, so no fake is
 * running and the same calls must report a service that cannot be reached.
 */
#include "Quillmast/model/platform/UDisks2Volumes.h"

#include "Quillmast/model/sidebar/DeviceScan.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/platform/FakeUDisks2.h"

#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

// The calls block on the bus, as on the I/O pool; the fake answers meanwhile.
template <typename F> auto offTheGuiThread(F work)
{
    QFuture<std::invoke_result_t<F>> future = QtConcurrent::run(std::move(work));
    // The wait spins the event loop, which is what lets the fake answer; going straight to
    // result() would block this thread. If the wait runs out, the expectation fails, but result()
    // still blocks until the work ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs));
    return future.result();
}

class UDisks2VolumesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its service.
        ASSERT_TRUE(m_udisks.isRunning()) << "the private bus with the fake UDisks2 did not start";
    }

    test::FakeUDisks2 m_udisks;
};

TEST_F(UDisks2VolumesTest, ReadsEveryMountedFileSystemWithItsDrive)
{
    test::FakeUDisks2::Disk stick{.name = "sdb1",
                                  .mountPoint = "/run/media/me/STICK",
                                  .label = "STICK",
                                  .iconName = "media-flash",
                                  .removable = true,
                                  .canPowerOff = true};
    // The byte E9 alone is not valid UTF-8, so this mount point must travel as raw bytes and come
    // out as PathCodec decodes it.
    test::FakeUDisks2::Disk odd{.name = "sdc1", .mountPoint = "/mnt/caf\xE9", .hintSystem = true};
    // It has no mount point and must be left out: three disks go in, two keys come back.
    test::FakeUDisks2::Disk unmounted{.name = "sdd1"};
    for (const auto& disk : {stick, odd, unmounted})
        m_udisks.addDisk(disk);

    const auto volumes = offTheGuiThread([] { return UDisks2Volumes::mounted(); });

    ASSERT_TRUE(volumes.has_value());
    const QString oddPath = PathCodec::decode(QByteArray("/mnt/caf\xE9"));
    EXPECT_EQ(volumes->keys().size(), 2);
    ASSERT_TRUE(volumes->contains("/run/media/me/STICK"));
    const UDisks2Volume& read = volumes->value("/run/media/me/STICK");
    EXPECT_EQ(read.blockObject, "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(read.driveObject, "/org/freedesktop/UDisks2/drives/sdb1");
    EXPECT_EQ(read.label, "STICK");
    EXPECT_EQ(read.iconName, "media-flash");
    EXPECT_TRUE(read.driveRemovable);
    EXPECT_TRUE(read.driveCanPowerOff);
    EXPECT_FALSE(read.driveEjectable);
    EXPECT_FALSE(read.hintSystem);
    ASSERT_TRUE(volumes->contains(oddPath));
    EXPECT_TRUE(volumes->value(oddPath).hintSystem);
}

TEST_F(UDisks2VolumesTest, EjectUnmountsThenEjectsOrPowersOff)
{
    // The calls are written as the method, a space and the object path, in the order expected. A
    // failure of nullopt means that eject() reported success.
    struct Case
    {
        const char* name;
        test::FakeUDisks2::Disk disk;
        QStringList calls;
        std::optional<QString> failure;
    };
    const QString block = "/org/freedesktop/UDisks2/block_devices/";
    const QString drive = "/org/freedesktop/UDisks2/drives/";
    // The first drive offers both Eject and PowerOff and only Eject is expected, so power off is
    // the fallback. A failed Unmount ends the sequence with the service's own text.
    const QList<Case> cases{
        {"an ejectable drive",
         {.name = "a", .mountPoint = "/media/a", .ejectable = true, .canPowerOff = true},
         {"Unmount " + block + "a", "Eject " + drive + "a"},
         std::nullopt},
        {"only power off offered",
         {.name = "b", .mountPoint = "/media/b", .canPowerOff = true},
         {"Unmount " + block + "b", "PowerOff " + drive + "b"},
         std::nullopt},
        {"neither offered",
         {.name = "c", .mountPoint = "/media/c"},
         {"Unmount " + block + "c"},
         std::nullopt},
        {"a busy file system",
         {.name = "d",
          .mountPoint = "/media/d",
          .ejectable = true,
          .failingMethod = "Unmount",
          .failure = "Error unmounting /dev/sdd1: target is busy"},
         {"Unmount " + block + "d"},
         "Error unmounting /dev/sdd1: target is busy"},
        {"a failure after the unmount is only logged",
         {.name = "e",
          .mountPoint = "/media/e",
          .ejectable = true,
          .failingMethod = "Eject",
          .failure = "no tray"},
         {"Unmount " + block + "e", "Eject " + drive + "e"},
         std::nullopt},
    };
    // All disks are present before the first eject, so each call must find its own among the five
    // by mount point.
    for (const Case& c : cases)
        m_udisks.addDisk(c.disk);
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mountPoint = QString::fromUtf8(c.disk.mountPoint);
        const auto failure = offTheGuiThread([mountPoint] { return UDisks2Volumes::eject(mountPoint); });
        EXPECT_EQ(failure, c.failure);
        // The fake's list keeps growing, so a case compares only what came after the earlier ones:
        // case a leaves 2 calls, and case b is compared from index 2.
        EXPECT_EQ(m_udisks.calls().mid(before), c.calls);
        before = int(m_udisks.calls().size());
    }
}

TEST_F(UDisks2VolumesTest, AnUnmanagedMountCannotBeEjectedAndSaysSo)
{
    // One disk is managed, so the refusal comes from a path that matches none, not from an empty
    // service.
    m_udisks.addDisk({.name = "a", .mountPoint = "/media/a", .ejectable = true});

    const auto failure = offTheGuiThread([] { return UDisks2Volumes::eject("/mnt/share"); });

    EXPECT_EQ(failure, "/mnt/share is not a drive the disk service (UDisks2) manages.");
    EXPECT_TRUE(m_udisks.calls().isEmpty());
}

TEST_F(UDisks2VolumesTest, TheScanReadsWhichRowsAreEjectableFromTheService)
{
    // The three disks all carry the system hint: alone it leaves a row without eject, while an
    // ejectable drive or removable media outweighs it.
    m_udisks.addDisk({.name = "sys", .mountPoint = "/mnt/data", .hintSystem = true});
    m_udisks.addDisk({.name = "cd", .mountPoint = "/mnt/cdrom", .hintSystem = true, .ejectable = true});
    m_udisks.addDisk({.name = "usb", .mountPoint = "/mnt/usb", .hintSystem = true, .mediaRemovable = true});
    DeviceScanEnvironment environment;
    environment.mountInfo = [] {
        // The share on the last line has no disk in the fake, yet it is expected among the
        // ejectable rows.
        return QByteArray("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                          "2 1 8:2 / /mnt/data rw - ext4 /dev/sys rw\n"
                          "3 1 8:3 / /mnt/cdrom ro - iso9660 /dev/cd rw\n"
                          "4 1 8:4 / /mnt/usb rw - vfat /dev/usb rw\n"
                          "5 1 0:50 / /mnt/share rw - cifs //server/share rw\n");
    };
    environment.mountRoots = [] { return QStringList{"/mnt"}; };
    environment.udisks = &UDisks2Volumes::mounted;

    const DeviceScanResult result
        = offTheGuiThread([environment] { return DeviceScan::scan({}, environment); });

    EXPECT_EQ(result.items.size(), 5);
    EXPECT_EQ(result.ejectable, (QSet<QString>{"/mnt/cdrom", "/mnt/usb", "/mnt/share"}));
}

TEST(UDisks2VolumesWithoutServiceTest, NoServiceReadsAsNothingAndEjectSaysWhy)
{
    // The service must be missing on the private bus; otherwise the outcome could depend on the
    // disk service of the machine.
    ASSERT_FALSE(test::PrivateSystemBus::shared().address().isEmpty());

    EXPECT_FALSE(offTheGuiThread([] { return UDisks2Volumes::mounted(); }).has_value());
    EXPECT_EQ(offTheGuiThread([] { return UDisks2Volumes::eject("/media/a"); }),
              "The disk service (UDisks2) cannot be reached to eject /media/a.");
}

}  // namespace
