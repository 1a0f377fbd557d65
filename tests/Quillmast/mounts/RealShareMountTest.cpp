#include "Quillmast/model/mounts/MountManager.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/SMBProvider.h"
#include "tests/support/SambaPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// An SMB share of a real Samba, mounted through the manager by a gio
// stand-in that mounts it with rclone (this kernel has no cifs and no
// session GVfs runs here).
class RealShareMountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
        MountManager::Services services;
        services.gio = m_peer.writeFakeGio(m_work.path());
        services.recordPath = m_work(QStringLiteral("mounted-shares.json"));
        m_manager = std::make_shared<MountManager>(services);
        // The bridge is shared by the whole process, so the manager found there is kept before it
        // is replaced; TearDown needs it for the way back.
        m_installed = MountManagerBridge::shared();
        MountManagerBridge::configure(m_manager);
    }
    void TearDown() override
    {
        // A test that ended early leaves no mount behind.
        const QString mountFolder = m_work(QStringLiteral("mnt"));
        if (test::SambaPeer::isMountPoint(mountFolder))
            test::SambaPeer::unmount(mountFolder);
        if (m_installed)
            MountManagerBridge::configure(m_installed);
    }

    test::ScopedHome m_home;
    test::SambaPeer m_peer;
    test::TempDir m_work;
    test::TempDir m_local;
    std::shared_ptr<MountManager> m_manager;
    std::shared_ptr<MountManagerProtocol> m_installed;
};

TEST_F(RealShareMountTest, CopiesInAndOutByteForByteAndLeavesNothingMounted)
{
    SMBProvider provider(SMBConnectionConfig{test::SambaPeer::host(), test::SambaPeer::share(), m_peer.user(),
                                             test::SambaPeer::password(), std::nullopt, false, false,
                                             SMBConnectionConfig::SMBEncryption::none, std::nullopt});
    provider.connect();
    ASSERT_TRUE(provider.isConnected());
    // Taken by value while connected, because the check after disconnect still needs the path.
    const QString mountPoint = *provider.mountPoint();
    EXPECT_TRUE(test::SambaPeer::isMountPoint(mountPoint));

    QByteArray content;
    // The bytes repeat after 251 steps, for example i = 36 gives 252 % 251 = 1. That period
    // doesn't divide a power-of-two block size, so a swapped or repeated block would show up in
    // the comparison.
    for (int i = 0; i < 300000; ++i)
        content.append(char(i * 7 % 251));
    const QString original = m_local.file(QStringLiteral("original.bin"), content);
    // The copy's local route: both ends are local paths.
    LocalProvider disk(QStringLiteral("/"));
    disk.cp(original, *provider.resolvedLocalPath(QStringLiteral("/in.bin")), false, {});
    disk.cp(*provider.resolvedLocalPath(QStringLiteral("/in.bin")), m_local(QStringLiteral("back.bin")),
            false, {});
    // cmp exits with 0 only when both files are identical in content and length.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {original, m_local(QStringLiteral("back.bin"))}), 0);

    provider.disconnect();
    EXPECT_FALSE(provider.isConnected());
    EXPECT_FALSE(test::SambaPeer::isMountPoint(mountPoint));
    EXPECT_TRUE(m_manager->allMounts().isEmpty());
}

}  // namespace
