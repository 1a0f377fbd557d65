// Shares of a real Samba mounted through real gio, on a private GVfs of the
// test's own (a session bus, gvfsd and gvfsd-fuse; tests/peers/gvfs.sh), as
// the application mounts them: what a refused password says, and which
// shares go when the application quits.

#include "Quillmast/model/connect/FailureLines.h"
#include "Quillmast/model/mounts/MountError.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/SMBProvider.h"
#include "tests/support/GvfsSession.h"
#include "tests/support/SambaPeer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

class RealGvfsShareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
        if (!m_gvfs.isRunning())
            QM_PEER_DID_NOT_START(m_gvfs.failure());
    }

    MountManager::Services services() const
    {
        MountManager::Services services;
        services.recordPath = m_work(QStringLiteral("mounted-shares.json"));
        return services;
    }
    QString host() const
    {
        return test::SambaPeer::host() + QLatin1Char(':') + QString::number(m_peer.port());
    }
    QString mountSMB(MountManager& manager, const QString& share, const QString& password) const
    {
        return manager.mountSMB(host(), share, m_peer.user(), password, std::nullopt, false, false,
                                std::nullopt, std::nullopt);
    }
    // Mounts the share with gio itself, as the desktop or a user at a shell
    // would; gio's exit status.
    int mountOutside(const QString& share) const
    {
        return test::GvfsSession::gio(
            {QStringLiteral("mount"), QStringLiteral("smb://%1@%2/%3").arg(m_peer.user(), host(), share)},
            "WORKGROUP\n" + test::SambaPeer::password().toUtf8() + "\n");
    }

    test::ScopedHome m_home;
    test::SambaPeer m_peer;
    test::GvfsSession m_gvfs;
    test::TempDir m_work;
};

TEST_F(RealGvfsShareTest, AWrongPasswordFailsWithOneCleanLineAndAllGioSaidInItsDetails)
{
    MountManager manager(services());
    try {
        mountSMB(manager, test::SambaPeer::share(), QStringLiteral("not the password"));
        FAIL() << "mounted with a wrong password";
    } catch (const MountError& error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Mount failed: the server refused the user name or password"));
        EXPECT_NE(error.details(), error.text());
    }
    EXPECT_TRUE(manager.allMounts().isEmpty());

    // The pane's road: the provider's failure reads the same one line.
    const std::shared_ptr<MountManagerProtocol> installed = MountManagerBridge::shared();
    MountManagerBridge::configure(std::make_shared<MountManager>(services()));
    SMBProvider provider(SMBConnectionConfig{host(), test::SambaPeer::share(), m_peer.user(),
                                             QStringLiteral("not the password"), std::nullopt, false, false,
                                             SMBConnectionConfig::SMBEncryption::none, std::nullopt});
    try {
        provider.connect();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const TessalError& error) {
        // The line first, then all gio said, for the alert's details.
        const FailureLines lines = FailureLines::of(error.reason());
        EXPECT_EQ(lines.line, QStringLiteral("Mount failed: the server refused the user name or password"));
        EXPECT_NE(lines.details, lines.line);
    }
    MountManagerBridge::configure(installed);
}

TEST_F(RealGvfsShareTest, AShareAKilledRunMountedGoesAtTheNextQuitOneMountedOutsideStays)
{
    ASSERT_EQ(mountOutside(test::SambaPeer::outsideShare()), 0);
    QString ownPath;
    {
        // A run that mounted the share and ended without quitting.
        MountManager killed(services());
        ownPath = mountSMB(killed, test::SambaPeer::share(), test::SambaPeer::password());
    }
    ASSERT_TRUE(QFileInfo(ownPath).isDir()) << ownPath.toStdString();
    ASSERT_TRUE(ownPath.startsWith(m_gvfs.mountDir())) << ownPath.toStdString();

    MountManager next(services());
    EXPECT_EQ(mountSMB(next, test::SambaPeer::share(), test::SambaPeer::password()), ownPath);
    const QString outsidePath = mountSMB(next, test::SambaPeer::outsideShare(), test::SambaPeer::password());
    ASSERT_TRUE(QFileInfo(outsidePath).isDir()) << outsidePath.toStdString();
    ASSERT_EQ(next.allMounts().size(), 2);

    next.applicationWillQuit();

    EXPECT_FALSE(QFileInfo::exists(ownPath));
    EXPECT_TRUE(QFileInfo(outsidePath).isDir());
    EXPECT_EQ(
        test::GvfsSession::gio(
            {QStringLiteral("mount"), QStringLiteral("-u"),
             QStringLiteral("smb://%1@%2/%3").arg(m_peer.user(), host(), test::SambaPeer::outsideShare())}),
        0);
}

}  // namespace
