// Go > Disconnect on panes of every kind of connection the pane does not
// merely browse: a WebDAV area of the private Apache, an SMB share mounted
// through the fake gio, and the Cloud Files and Drive fakes. The suite's
// name puts it under the Apache fixture the WebDAV case needs.

#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/GoogleDriveFakePeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/RackspaceFakePeer.h"

#include <QThreadPool>

namespace {

using ProviderRef = std::shared_ptr<TessalProvider>;

// Each test gets its own panes, mount manager and connector, while the Rackspace and Drive fakes
// are shared. The process-wide mount manager is swapped for the life of the test, so two of these
// fixtures must not be alive at once.
class HttpPeerServerPaneDisconnect : public test::PaneFixture,
                                     public ::testing::WithParamInterface<const char*>
{
protected:
    HttpPeerServerPaneDisconnect()
    {
        // Answers no for each provider, so a connection that a test closes is not opened again. It
        // is set before the panes are made from these services.
        m_paneServices.reconnectsAutomatically = [](const TessalProvider&) { return false; };
        m_panes = std::make_unique<DualPaneController>(m_paneServices);
        QCoro::waitFor(m_panes->loadListings());
        MountManager::Services mounts;
        mounts.gio = m_gio.program();
        // A mount table with just the root file system, so no share counts as mounted when the
        // test begins.
        mounts.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        mounts.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
        // Replaces the manager for the whole process; the destructor puts the former one back.
        MountManagerBridge::configure(std::make_shared<MountManager>(mounts));
        PaneConnectorServices services;
        services.context = &m_context;
        services.holds = &m_holds;
        m_connector = std::make_unique<PaneConnector>(*m_panes, std::move(services));
    }

    // Work still in the pool may use the test's mount manager or members, so it has to end before
    // the manager is swapped back and the members go.
    ~HttpPeerServerPaneDisconnect() override
    {
        ioPool()->waitForDone();
        MountManagerBridge::configure(m_formerMounts);
    }

    // Why the server of the case's kind is not there; empty when it is.
    QString peerFailure(const QString& kind)
    {
        if (kind == QLatin1String("WebDAV"))
            return m_webdav.failure();
        if (kind == QLatin1String("Rackspace"))
            return test::RackspaceFakePeer::shared().isRunning()
                ? QString()
                : test::RackspaceFakePeer::shared().failure();
        if (kind == QLatin1String("GoogleDrive"))
            return test::GoogleDriveFakePeer::shared().isRunning()
                ? QString()
                : test::GoogleDriveFakePeer::shared().failure();
        // The SMB case needs no server, as its mounts go through the fake gio.
        return {};
    }

    // A connected provider of the case's kind, and the folder to show.
    std::pair<ProviderRef, QString> connected(const QString& kind)
    {
        if (kind == QLatin1String("WebDAV")) {
            auto provider = std::make_shared<WebDAVProvider>(m_webdav.provider().connectionConfig(),
                                                             QStringLiteral("/"),
                                                             WebDAVProviderEnvironment{&m_webdav.http()});
            provider->connect();
            return {provider, m_webdav.folder()};
        }
        if (kind == QLatin1String("SMB")) {
            auto provider = std::make_shared<SMBProvider>(
                SMBConnectionConfig{QStringLiteral("nas"), QStringLiteral("media"), QStringLiteral("ann"),
                                    QStringLiteral("pw-7Qx"), std::nullopt, false, false,
                                    SMBConnectionConfig::SMBEncryption::none, std::nullopt});
            provider->connect();
            return {provider, QStringLiteral("/")};
        }
        if (kind == QLatin1String("Rackspace")) {
            test::RackspaceFakePeer& fake = test::RackspaceFakePeer::shared();
            // The fake is shared between tests, so what an earlier one left is cleared before the
            // provider is made.
            fake.reset();
            ProviderRef provider = fake.provider(m_defaults);
            provider->connect();
            return {provider, QStringLiteral("/")};
        }
        // Reached for each kind not handled above, so a new kind needs its own branch before this
        // point or it gets a Drive provider.
        test::GoogleDriveFakePeer& fake = test::GoogleDriveFakePeer::shared();
        fake.reset();
        fake.allowToken(QStringLiteral("test-token"));
        ProviderRef provider = fake.provider();
        provider->connect();
        return {provider, QStringLiteral("/")};
    }

    PaneManager& left() { return m_panes->leftPaneManager(); }

    PaneServices m_paneServices = services();
    std::unique_ptr<DualPaneController> m_panes;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter};
    TransferHolds m_holds;
    test::FakeGio m_gio;
    // Read while the members are initialised, which is before the constructor body configures the
    // test's own manager.
    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    test::WebDAVPeerSession m_webdav{QStringLiteral("basic")};
    // Declared last so that it is destroyed first, before the panes, context and holds it points
    // to.
    std::unique_ptr<PaneConnector> m_connector;
};

// The provider is shown without a credential, so the offer to disconnect cannot depend on a saved
// record.
TEST_P(HttpPeerServerPaneDisconnect, TakesThePaneHomeAndDisconnectsTheProvider)
{
    const QString kind = QString::fromUtf8(GetParam());
    if (const QString failure = peerFailure(kind); !failure.isEmpty())
        QM_PEER_DID_NOT_START(failure);
    const auto [provider, folder] = connected(kind);
    ASSERT_TRUE(provider->isConnected());
    QCoro::waitFor(left().switchProvider(provider, folder, std::nullopt, false));
    ASSERT_EQ(left().provider(), provider);
    ASSERT_TRUE(m_connector->canDisconnect());

    QCoro::waitFor(m_connector->disconnectActivePane());

    EXPECT_TRUE(ProviderTraits::of(left().provider().get()).isLocalDisk);
    EXPECT_EQ(left().currentPath(), AppPaths::homeDir());
    // No transfer holds the provider, so it must be closed by the time the awaited disconnect
    // returns; the I/O pool is not waited for here.
    EXPECT_FALSE(provider->isConnected());
    EXPECT_FALSE(m_connector->canDisconnect());
}

// No parameter is set in a plain TEST_F, so GetParam() must not be called here and the kind is
// written out.
TEST_F(HttpPeerServerPaneDisconnect, AShareHeldByATransferIsUnmountedAfterTheLastOne)
{
    const auto [provider, folder] = connected(QStringLiteral("SMB"));
    QCoro::waitFor(left().switchProvider(provider, folder, std::nullopt, false));
    std::optional<TransferHolds::Hold> transfer = m_holds.hold(provider);

    QCoro::waitFor(m_connector->disconnectActivePane());
    // Lets pooled work run out, so a disconnect queued too early would show in the check below.
    ioPool()->waitForDone();

    EXPECT_EQ(left().currentPath(), AppPaths::homeDir());
    EXPECT_TRUE(provider->isConnected());
    // Gives up the last hold, which sets off the postponed disconnect on the I/O pool; hence the
    // second wait.
    transfer.reset();
    ioPool()->waitForDone();
    EXPECT_FALSE(provider->isConnected());
    // Only the first two arguments of the latest gio run are compared, enough to tell an unmount
    // from a mount.
    EXPECT_EQ(m_gio.runs().last().arguments.mid(0, 2),
              (QStringList{QStringLiteral("mount"), QStringLiteral("-u")}));
}

// The kind doubles as the test's name, so it may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, HttpPeerServerPaneDisconnect,
                         ::testing::Values("WebDAV", "SMB", "Rackspace", "GoogleDrive"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
