// Go > Disconnect on a pane connected to each kind of server the pane can
// leave by itself: the private sshd, vsftpd and S3 server.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/FtpPeer.h"
#include "tests/support/S3Peer.h"
#include "tests/support/SshdPeer.h"

#include <QTest>
#include <QThreadPool>

#include <functional>
#include <future>

namespace {

// Holds functions rather than values: the cases are built when the tests are registered, and the
// peers are asked only once a test runs.
struct ServerCase
{
    const char* name;
    // The peer's start failure; empty when it runs.
    std::function<QString()> failure;
    // A provider for the peer, not yet connected.
    std::function<ProviderRef(UserDefaults&)> provider;
};

// Turns the peer's state into the form SetUp() checks: an empty string means it runs, otherwise
// the reason it did not start.
QString sshdFailure()
{
    return test::SshdPeer::shared().isRunning() ? QString() : test::SshdPeer::shared().failure();
}

// Each call makes a new provider on the one shared sshd, so a test can disconnect its own without
// touching another's. The peer's client options go before those the provider adds, as leading
// options.
ProviderRef sftpProvider(UserDefaults& defaults)
{
    const test::SshdPeer& peer = test::SshdPeer::shared();
    SFTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = QStringLiteral("qmpass");
    config.password = test::SshdPeer::password();
    SSHTools tools;
    tools.leadingOptions = peer.clientOptions();
    return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), tools, &defaults);
}

QString ftpFailure()
{
    return test::FtpPeer::vsftpd().isRunning() ? QString() : test::FtpPeer::vsftpd().failure();
}

// Curl is given the peer's own CA file, so that the certificate of the private server can be
// checked.
ProviderRef ftpProvider(UserDefaults& defaults)
{
    const test::FtpPeer& peer = test::FtpPeer::vsftpd();
    FTPConnectionConfig config;
    config.host = peer.host();
    config.port = peer.port();
    config.username = test::FtpPeer::user();
    config.password = test::FtpPeer::password();
    return std::make_shared<FTPProvider>(
        config, QStringLiteral("/"), FTPCurlTools{QStringLiteral("/usr/bin/curl"), peer.caFile()}, &defaults);
}

QString s3Failure()
{
    return test::S3Peer::shared().isRunning() ? QString() : test::S3Peer::shared().failure();
}

// Takes the defaults without using them, so that all three makers fit the same function type in
// ServerCase.
ProviderRef s3Provider(UserDefaults&)
{
    const test::S3Peer& peer = test::S3Peer::shared();
    return std::make_shared<S3Provider>(S3ConnectionConfig::minio(
        peer.endpoint(), peer.accessKeyId(), peer.secretAccessKey(), test::S3Peer::bucket()));
}

// PaneFixture is already the test base, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second one.
class ServerDisconnectTest : public test::PaneFixture, public ::testing::WithParamInterface<ServerCase>
{
protected:
    // A failed assertion here keeps the test body from running. TearDown() still runs, and
    // resetting the window that was not made does no harm.
    void SetUp() override
    {
        const QString failure = GetParam().failure();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        // The prompter has to be set before the services are moved into the window.
        services.context.prompter = &m_prompter;
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    void TearDown() override
    {
        // The window goes before the pool is drained, so that it starts no more work while the
        // wait runs; m_activities and m_prompter outlive both.
        m_window.reset();
        ioPool()->waitForDone();
    }

    PaneManager& active() { return m_window->dualPaneController().activePaneManager(); }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
};

TEST_P(ServerDisconnectTest, DisconnectReturnsThePaneToTheHomeFolder)
{
    const ProviderRef server = GetParam().provider(m_defaults);
    // Connects on a thread of its own and blocks until done. get() rethrows what connect() throws,
    // so a refused login ends the test here.
    std::async(std::launch::async, [&] { server->connect(); }).get();
    PaneManager& pane = active();
    QCoro::waitFor(m_window->connectionLaunchers().connector().openRemoteConnection(server, std::nullopt));
    // Checks for the very same provider object. Without this and the next check, a pane that had
    // not left home would pass the final ones.
    ASSERT_EQ(pane.provider(), server);
    ASSERT_TRUE(m_window->commands().isAvailable(CommandId::disconnectServer));

    // A true result is not taken as proof that the pane has left yet; the wait below gives it up
    // to 20 seconds.
    EXPECT_TRUE(m_window->commands().run(CommandId::disconnectServer));

    // Compares the provider's ID, since the test has no reference to the local provider the pane
    // will take. The lambda asks the pane anew on each try.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pane.provider()->providerID() == LocalProvider::kProviderID; }, 20000));
    EXPECT_EQ(pane.currentPath(), AppPaths::homeDir());
    EXPECT_FALSE(pane.activeCredential());
    // The test still holds the provider, so it can see that the connection itself was closed and
    // not just dropped by the pane.
    EXPECT_FALSE(server->isConnected());
    EXPECT_FALSE(m_window->commands().isAvailable(CommandId::disconnectServer));
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerDisconnectTest,
                         ::testing::Values(ServerCase{"sftp", sshdFailure, sftpProvider},
                                           ServerCase{"ftp", ftpFailure, ftpProvider},
                                           ServerCase{"s3", s3Failure, s3Provider}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
