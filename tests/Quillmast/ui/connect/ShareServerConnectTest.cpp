// Opening a WebDAV area of the private Apache (below its base path, Basic
// and Digest) and a Cloud Files container of the Rackspace fake from their
// dialogs into the active pane, and reopening the saved connections, as the
// user reaches them.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/pane/SavedConnectionProviders.h"
#include "Quillmast/ui/connect/AFPConnectionDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/RackspaceConnectionDialog.h"
#include "Quillmast/ui/connect/WebDAVConnectionDialog.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/TessalCore/webdav/WebDAVPeerSession.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/RackspaceFakePeer.h"
#include "tests/support/SecretServicePeer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <future>

namespace {

template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// A main window whose saved connections and dialogs reach the test's servers.
class ShareServerFixture : public test::PaneFixture
{
protected:
    void openWindow(ConnectionDialogServices dialogs)
    {
        test::SecretServicePeer& keychain = test::SecretServicePeer::shared();
        ASSERT_TRUE(keychain.isRunning()) << keychain.failure().toStdString();
        keychain.clearItems(KeychainConnectionStore::serviceName);
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.prompter = &m_prompter;
        services.connectionDialogs = std::move(dialogs);
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    void TearDown() override
    {
        m_window.reset();
        ioPool()->waitForDone();
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
    }

    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }
    QStringList names() { return test::names(left().filteredItems()); }

    template <typename Provider> bool lists(const QString& path, const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                return dynamic_cast<Provider*>(left().provider().get()) && left().currentPath() == path
                    && !left().isLoading() && names().contains(name);
            },
            20000);
    }

    template <typename Dialog> Dialog* launch(CommandId command)
    {
        if (!m_window->commands().run(command))
            return nullptr;
        ConnectionLaunchers& launchers = m_window->connectionLaunchers();
        SavedConnectionDialog* dialog = command == CommandId::connectWebDAV ? launchers.webDAVDialog()
            : command == CommandId::connectAFP                              ? launchers.afpDialog()
                                                                            : launchers.rackspaceDialog();
        if (dialog)
            QCoro::waitFor(dialog->reloadSavedConnections());
        return static_cast<Dialog*>(dialog);
    }

    // Chooses the saved connection of that name in "Saved:" and waits until the form has it.
    static void choose(SavedConnectionDialog& dialog, const QString& name)
    {
        const int index = dialog.form().savedConnectionsPopup()->findText(name);
        ASSERT_GE(index, 2);
        QCoro::waitFor(dialog.savedConnectionSelected(index));
    }

    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_connections.loadAllCredentials(); });
    }

    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
};

// --- WebDAV ---

class HttpPeerWebDAVDialog : public ShareServerFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        m_session.place(m_session.folder() + QStringLiteral("/marker.txt"), "dav");
        HttpClient* http = &m_session.http();
        const auto make = [http](const WebDAVConnectionConfig& config) {
            return std::make_shared<WebDAVProvider>(config, QStringLiteral("/"),
                                                    WebDAVProviderEnvironment{http});
        };
        m_providerFactory = [make](const StoredCredential& record) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(record);
            return make(static_cast<WebDAVProvider&>(*made).connectionConfig());
        };
        ConnectionDialogServices dialogs;
        dialogs.makeWebDAVProvider = make;
        openWindow(dialogs);
    }

    bool digest() const { return GetParam() == QLatin1String("digest"); }

    WebDAVConnectionDialog* fill(const QString& password)
    {
        auto* dialog = launch<WebDAVConnectionDialog>(CommandId::connectWebDAV);
        if (!dialog)
            return nullptr;
        dialog->urlField()->setText(QLatin1Char(' ') + m_session.areaUrl());
        dialog->usernameField()->setText(test::HttpPeer::user());
        dialog->passwordField()->setText(password);
        dialog->authTypePopup()->setCurrentIndex(digest() ? 1 : 0);
        return dialog;
    }

    QString folderName() const { return m_session.folder().mid(1); }

    test::WebDAVPeerSession m_session{QString::fromUtf8(GetParam())};
};

TEST_P(HttpPeerWebDAVDialog, TheAreaBelowItsBasePathOpensAndItsSavedAddressComesBackAsTyped)
{
    WebDAVConnectionDialog* dialog = fill(test::HttpPeer::password());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), m_window.get());
    QCoro::waitFor(dialog->connectToServer());

    ASSERT_TRUE(lists<WebDAVProvider>(QStringLiteral("/"), folderName()))
        << left().errorMessage().toStdString();
    ASSERT_TRUE(left().activeCredential());
    EXPECT_EQ(left().activeCredential()->endpoint, m_session.areaUrl());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->connectionLaunchers().webDAVDialog(); }, 5000));
    ASSERT_EQ(saved().size(), 1);
    const StoredCredential record = saved()[0];
    EXPECT_EQ(record.name, test::HttpPeer::user() + QStringLiteral("@127.0.0.1"));
    EXPECT_EQ(record.privateKeyPath, digest() ? QStringLiteral("digest") : QStringLiteral("basic"));

    WebDAVConnectionDialog* again = launch<WebDAVConnectionDialog>(CommandId::connectWebDAV);
    ASSERT_TRUE(again);
    choose(*again, record.name);
    EXPECT_EQ(again->urlField()->text(), m_session.areaUrl());
    EXPECT_EQ(again->passwordField()->text(), test::HttpPeer::password());
    EXPECT_EQ(again->authTypePopup()->currentIndex(), digest() ? 1 : 0);
    QCoro::waitFor(again->connectToServer());
    ASSERT_TRUE(lists<WebDAVProvider>(QStringLiteral("/"), folderName()));

    StoredCredential snapshot = record;
    snapshot.password.reset();
    QCoro::waitFor(m_window->connectionLaunchers().connector().restoreWorkspace(
        {{m_session.folder(), snapshot}, {m_dir.path(), std::nullopt}}));
    ASSERT_TRUE(lists<WebDAVProvider>(m_session.folder(), QStringLiteral("marker.txt")))
        << left().errorMessage().toStdString();
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_P(HttpPeerWebDAVDialog, AWrongPasswordShowsTheServersAnswerAndKeepsTheDialog)
{
    WebDAVConnectionDialog* dialog = fill(QStringLiteral("not the password"));
    ASSERT_TRUE(dialog);
    const ProviderRef before = left().provider();
    QCoro::waitFor(dialog->connectToServer());
    const QString status = dialog->form().statusLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Connection failed: "))) << status.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(left().provider(), before);
    EXPECT_TRUE(saved().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Areas, HttpPeerWebDAVDialog, ::testing::Values("basic", "digest"),
                         [](const auto& info) { return std::string(info.param); });

// --- Rackspace ---

class RackspaceServerConnectTest : public ShareServerFixture
{
protected:
    void SetUp() override
    {
        test::RackspaceFakePeer& peer = test::RackspaceFakePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.reset();
        peer.put(QStringLiteral("files"), QStringLiteral("report.txt"), "numbers");
        m_defaults.set(RackspaceIdentity::hostSettingKey, peer.identityHost());
        const auto make = [this](const RackspaceConnectionConfig& config) {
            RackspaceProviderEnvironment environment;
            environment.http = &test::RackspaceFakePeer::shared().client();
            environment.defaults = &m_defaults;
            return std::make_shared<RackspaceProvider>(config, environment);
        };
        m_providerFactory = [make](const StoredCredential& record) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(record);
            return make(static_cast<RackspaceProvider&>(*made).connectionConfig());
        };
        ConnectionDialogServices dialogs;
        dialogs.makeRackspaceProvider = make;
        openWindow(dialogs);
    }

    RackspaceConnectionDialog* fill(const QString& apiKey)
    {
        auto* dialog = launch<RackspaceConnectionDialog>(CommandId::connectRackspace);
        if (!dialog)
            return nullptr;
        const RackspaceConnectionConfig config = test::RackspaceFakePeer::config();
        dialog->usernameField()->setText(QStringLiteral(" ") + config.username);
        dialog->apiKeyField()->setText(apiKey);
        dialog->regionPopup()->setCurrentText(QStringLiteral("ORD (Chicago)"));
        dialog->containerField()->setText(config.container + QStringLiteral("\t"));
        return dialog;
    }
};

TEST_F(RackspaceServerConnectTest, TheContainerOpensAndItsSavedConnectionReopens)
{
    RackspaceConnectionDialog* dialog = fill(test::RackspaceFakePeer::config().apiKey);
    ASSERT_TRUE(dialog);
    QCoro::waitFor(dialog->connectToServer());

    ASSERT_TRUE(lists<RackspaceProvider>(QStringLiteral("/"), QStringLiteral("report.txt")))
        << left().errorMessage().toStdString();
    ASSERT_EQ(saved().size(), 1);
    const StoredCredential record = saved()[0];
    const RackspaceConnectionConfig config = test::RackspaceFakePeer::config();
    EXPECT_EQ(record.name, config.username + QStringLiteral("@ORD/") + config.container);
    EXPECT_EQ(record.host, test::RackspaceFakePeer::shared().identityHost());
    EXPECT_EQ(record.region, QStringLiteral("ORD"));
    EXPECT_FALSE(record.password);

    RackspaceConnectionDialog* again = launch<RackspaceConnectionDialog>(CommandId::connectRackspace);
    ASSERT_TRUE(again);
    choose(*again, record.name);
    EXPECT_EQ(again->apiKeyField()->text(), config.apiKey);
    EXPECT_EQ(again->regionPopup()->currentText(), QStringLiteral("ORD (Chicago)"));
    EXPECT_EQ(again->containerField()->text(), config.container);

    QCoro::waitFor(m_window->connectionLaunchers().connector().restoreWorkspace(
        {{QStringLiteral("/"), record}, {m_dir.path(), std::nullopt}}));
    ASSERT_TRUE(lists<RackspaceProvider>(QStringLiteral("/"), QStringLiteral("report.txt")));
    EXPECT_EQ(left().activeCredential()->id, record.id);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(RackspaceServerConnectTest, AWrongKeyShowsTheIdentityServicesAnswer)
{
    RackspaceConnectionDialog* dialog = fill(QStringLiteral("not the key"));
    ASSERT_TRUE(dialog);
    const ProviderRef before = left().provider();
    QCoro::waitFor(dialog->connectToServer());
    const QString status = dialog->form().statusLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Connection failed: "))) << status.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(left().provider(), before);
}

// --- AFP ---

class AFPShareConnectTest : public ShareServerFixture
{
protected:
    void SetUp() override
    {
        m_gio.setPrompts({QStringLiteral("User"), QStringLiteral("Password")});
        QFile marker(m_gio.mountFolder() + QStringLiteral("/on the share.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        MountManager::Services services;
        services.gio = m_gio.program();
        services.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        MountManagerBridge::configure(std::make_shared<MountManager>(services));
        openWindow({});
    }

    void TearDown() override
    {
        ShareServerFixture::TearDown();
        MountManagerBridge::configure(m_formerMounts);
    }

    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    test::FakeGio m_gio;
};

TEST_F(AFPShareConnectTest, TheVolumeIsMountedThroughGioAndListedInThePane)
{
    auto* dialog = launch<AFPConnectionDialog>(CommandId::connectAFP);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->warningLabel()->text(),
              QStringLiteral("Note: AFP is deprecated. Consider using SMB for new connections."));
    dialog->serverField()->setText(QStringLiteral("mac.local"));
    dialog->volumeField()->setText(QStringLiteral("Shared"));
    dialog->usernameField()->setText(QStringLiteral("ann"));
    dialog->passwordField()->setText(QStringLiteral("S3cret afp"));
    QCoro::waitFor(dialog->connectToServer());

    ASSERT_TRUE(lists<AFPProvider>(QStringLiteral("/"), QStringLiteral("on the share.txt")))
        << left().errorMessage().toStdString() << dialog->form().statusLabel()->text().toStdString();
    const QList<test::GioRun> runs = m_gio.runs();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("afp://ann@mac.local/Shared")}));
    EXPECT_EQ(runs[0].answers, (QStringList{QStringLiteral("ann"), QStringLiteral("S3cret afp")}));
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].name, QStringLiteral("ann@mac.local/Shared"));
    EXPECT_EQ(saved()[0].bucket, QStringLiteral("Shared"));
}

}  // namespace
