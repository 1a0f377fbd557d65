// Opening a WebDAV area of the private Apache (below its base path, Basic
// and Digest) and a Cloud Files container of the Rackspace fake from their
// dialogs into the active pane, and reopening the saved connections, as the
// user reaches them.

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/model/connect/PaneConnector.h"
#include "Quillmast/model/connect/Workspace.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/SavedConnectionProviders.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/ui/connect/AFPConnectionDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionLaunchers.h"
#include "Quillmast/ui/connect/NFSConnectionDialog.h"
#include "Quillmast/ui/connect/RackspaceConnectionDialog.h"
#include "Quillmast/ui/connect/SMBConnectionDialog.h"
#include "Quillmast/ui/connect/WebDAVConnectionDialog.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "Quillmast/ui/window/DualPaneViewController.h"
#include "Quillmast/ui/window/MainWindow.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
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
#include "tests/support/SambaPeer.h"
#include "tests/support/SecretServicePeer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <future>
#include <semaphore>

namespace shareServerConnectTest {

namespace {

// Starts work on a thread of its own and blocks until it has finished, handing back its result; an
// exception thrown by work comes out of get() here. The caller's event loop stands still
// meanwhile, so work must not wait for anything the GUI thread has to deliver.
template <typename F> auto offGuiThread(F work)
{
    // The explicit async policy matters: with the default policy the library may defer the call
    // and run it inside get(), which would put the work back on the calling thread.
    return std::async(std::launch::async, std::move(work)).get();
}

// A main window whose saved connections and dialogs reach the test's servers.
class ShareServerFixture : public test::PaneFixture
{
protected:
    // The SetUp methods here call this last, after the provider factory or the mount manager is in
    // place. A failed assertion leaves only this function, with m_window still null; googletest
    // then skips the test body because SetUp had a fatal failure, so the tests may use m_window
    // unchecked.
    void openWindow(ConnectionDialogServices dialogs)
    {
        test::SecretServicePeer& keychain = test::SecretServicePeer::shared();
        ASSERT_TRUE(keychain.isRunning()) << keychain.failure().toStdString();
        // The keychain is shared between tests, and several of them expect exactly one saved
        // record, so leftovers from an earlier run have to go before the window opens.
        keychain.clearItems(KeychainConnectionStore::serviceName);
        MainWindowServices services = windowServices(ThemeManager::shared(), m_activities);
        services.context.prompter = &m_prompter;
        services.connectionDialogs = std::move(dialogs);
        m_window = std::make_unique<MainWindow>(std::move(services));
        showListed(*m_window);
    }

    // The window goes first so that it can start no more work, then the pool is drained, and only
    // then are the items cleared. Clearing earlier would let work still running in the pool leave
    // a record behind for the next test.
    void TearDown() override
    {
        m_window.reset();
        ioPool()->waitForDone();
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
    }

    PaneManager& left() { return m_window->dualPaneController().leftPaneManager(); }
    QStringList names() { return test::names(left().filteredItems()); }

    // Turns the event loop until all conditions hold in the same check, for at most 20 seconds,
    // and returns false on timeout. Looking at provider type, path and loading state together
    // keeps a half-finished switch from passing, such as the new provider with the old listing.
    template <typename Provider> bool lists(const QString& path, const QString& name)
    {
        return QTest::qWaitFor(
            [&] {
                return dynamic_cast<Provider*>(left().provider().get()) && left().currentPath() == path
                    && !left().isLoading() && names().contains(name);
            },
            20000);
    }

    // Runs the menu command and then asks the launchers for the dialog of the matching kind,
    // instead of constructing one. Returns null if the command did not run or no such dialog is
    // open, so callers assert on the result.
    template <typename Dialog> Dialog* launch(CommandId command)
    {
        if (!m_window->commands().run(command))
            return nullptr;
        ConnectionLaunchers& launchers = m_window->connectionLaunchers();
        using Type = StoredCredential::CredentialType;
        // Any command not named in this chain falls through to Rackspace, so a further connection
        // kind needs its own branch here.
        SavedConnectionDialog* dialog
            = launchers.savedKindDialog(command == CommandId::connectWebDAV    ? Type::webdav
                                            : command == CommandId::connectAFP ? Type::afp
                                            : command == CommandId::connectSMB ? Type::smb
                                            : command == CommandId::connectNFS ? Type::nfs
                                                                               : Type::rackspace);
        // The saved connections are loaded asynchronously. Waiting for them here means choose()
        // can look names up in the popup straight away.
        if (dialog)
            QCoro::waitFor(dialog->reloadSavedConnections());
        // The cast is unchecked: the Dialog type argument has to be the class that belongs to the
        // command passed in.
        return static_cast<Dialog*>(dialog);
    }

    // Chooses the saved connection of that name in "Saved:" and waits until the form has it.
    static void choose(SavedConnectionDialog& dialog, const QString& name)
    {
        const int index = dialog.form().savedConnectionsPopup()->findText(name);
        // findText gives -1 for an unknown name, and a match at 0 or 1 does not count as a saved
        // connection either, so 2 is the first index accepted. A failure returns from choose()
        // only; the caller goes on with a form that was not filled.
        ASSERT_GE(index, 2);
        QCoro::waitFor(dialog.savedConnectionSelected(index));
    }

    // Reads the store afresh on each call and returns a copy, so a test sees what has been written
    // by then. Tests that need a stable record copy it into a local.
    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_connections.loadAllCredentials(); });
    }

    // The window is given both the activities and the prompter's address, so it is declared after
    // them and would be destroyed before them even without the reset in TearDown.
    ActivityManager m_activities{m_clock};
    test::ScriptedPrompter m_prompter;
    std::unique_ptr<MainWindow> m_window;
};

// --- WebDAV ---

class HttpPeerWebDAVDialog : public ShareServerFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    // Providers are made on two routes: the dialog uses providerMakers, while saved records go
    // through m_providerFactory. Both end in the same make, so a reopened connection talks through
    // the session's HTTP client just as a typed one does.
    void SetUp() override
    {
        if (!m_session.failure().isEmpty())
            QM_PEER_DID_NOT_START(m_session.failure());
        m_session.place(m_session.folder() + QStringLiteral("/marker.txt"), "dav");
        // A plain pointer into m_session, which is destroyed before the base fixture's members.
        // That holds because TearDown has already closed the window, and with it the panes, by
        // then.
        HttpClient* http = &m_session.http();
        const auto make = [http](const WebDAVConnectionConfig& config) {
            return std::make_shared<WebDAVProvider>(config, QStringLiteral("/"),
                                                    WebDAVProviderEnvironment{http});
        };
        // The standard maker is used only to turn the record into a config; a second provider is
        // then built from that config with the test's client. The static_cast requires that only
        // WebDAV records reach this factory.
        m_providerFactory = [make](const StoredCredential& record) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(record);
            return make(static_cast<WebDAVProvider&>(*made).connectionConfig());
        };
        ConnectionDialogServices dialogs;
        dialogs.providerMakers.set<WebDAVConnectionConfig>(make);
        openWindow(dialogs);
    }

    bool digest() const { return GetParam() == QLatin1String("digest"); }

    // Opens the dialog and fills it without connecting, so each test decides when to connect. The
    // blank before the address is deliberate: the saved endpoint is later compared with the bare
    // areaUrl(), so the dialog has to trim it.
    WebDAVConnectionDialog* fill(const QString& password)
    {
        auto* dialog = launch<WebDAVConnectionDialog>(CommandId::connectWebDAV);
        if (!dialog)
            return nullptr;
        dialog->urlField()->setText(QLatin1Char(' ') + m_session.areaUrl());
        dialog->usernameField()->setText(test::HttpPeer::user());
        dialog->passwordField()->setText(password);
        // Entry 0 of the popup is Basic and entry 1 is Digest; the test compares against the same
        // indexes when the form is filled from the saved record.
        dialog->authTypePopup()->setCurrentIndex(digest() ? 1 : 0);
        return dialog;
    }

    // The pane lists names, not paths, so the leading slash is dropped: a folder "/area" is looked
    // for as "area".
    QString folderName() const { return m_session.folder().mid(1); }

    // googletest sets the parameter before it constructs the fixture, so GetParam() can be used in
    // this initializer. The same parameter drives digest(), which keeps the server's scheme and
    // the dialog's choice in step.
    test::WebDAVPeerSession m_session{QString::fromUtf8(GetParam())};
};

// Opens the same area three ways in turn: from typed fields, from the saved entry in a new dialog,
// and from a restored workspace. Each way depends on the record written by the first.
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
    // The launchers forget the first dialog some time after it has connected. Without this wait
    // the second launch could be handed the old dialog, whose fields still hold the typed values,
    // and the checks on the refilled form would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return !m_window->connectionLaunchers().savedKindDialog(StoredCredential::CredentialType::webdav);
        },
        5000));
    ASSERT_EQ(saved().size(), 1);
    const StoredCredential record = saved()[0];
    // The default name is user and host only; the port of the address is not part of it.
    EXPECT_EQ(record.name, test::HttpPeer::user() + QStringLiteral("@127.0.0.1"));
    // A WebDAV record carries its authentication scheme in privateKeyPath, as the word "basic" or
    // "digest".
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
    // The restored credential carries no password, so opening the area depends on the one kept in
    // the store. The prompter staying unasked at the end shows that the user was not asked for it
    // instead.
    snapshot.password.reset();
    // The first entry is what the left pane is checked for below; the second, without a
    // credential, is an ordinary local folder. The first path is the folder itself rather than
    // "/", which is why marker.txt is expected now and not the folder's name.
    QCoro::waitFor(m_window->connectionLaunchers().connector().restoreWorkspace(
        {{m_session.folder(), snapshot}, {m_dir.path(), std::nullopt}}));
    ASSERT_TRUE(lists<WebDAVProvider>(m_session.folder(), QStringLiteral("marker.txt")))
        << left().errorMessage().toStdString();
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// Only the password differs from the working case, so the failure comes from the login. The pane
// must keep its provider and nothing may be saved.
TEST_P(HttpPeerWebDAVDialog, AWrongPasswordShowsTheServersAnswerAndKeepsTheDialog)
{
    WebDAVConnectionDialog* dialog = fill(QStringLiteral("not the password"));
    ASSERT_TRUE(dialog);
    // Holding the reference keeps the old provider alive, so a new one could not turn up at the
    // same address and compare equal by accident.
    const ProviderRef before = left().provider();
    QCoro::waitFor(dialog->connectToServer());
    const QString status = dialog->form().statusLabel()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Connection failed: "))) << status.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(left().provider(), before);
    EXPECT_TRUE(saved().isEmpty());
}

// The parameter becomes the suffix of the test name, so it may contain only letters, digits and
// underscores and must be unique in the list.
INSTANTIATE_TEST_SUITE_P(Areas, HttpPeerWebDAVDialog, ::testing::Values("basic", "digest"),
                         [](const auto& info) { return std::string(info.param); });

// --- Rackspace ---

class RackspaceServerConnectTest : public ShareServerFixture
{
protected:
    // The fake peer is shared by the tests, so it is reset before its one object is placed. The
    // identity host goes into the settings before any provider is made, since the providers are
    // handed these same settings.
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
        // Takes the same detour as the WebDAV factory: decode the record with the standard maker,
        // then rebuild from its config so that the provider uses the fake's client and the test's
        // settings.
        m_providerFactory = [make](const StoredCredential& record) -> ProviderRef {
            const ProviderRef made = SavedConnectionProviders::makeProvider(record);
            return make(static_cast<RackspaceProvider&>(*made).connectionConfig());
        };
        ConnectionDialogServices dialogs;
        dialogs.providerMakers.set<RackspaceConnectionConfig>(make);
        openWindow(dialogs);
    }

    // The blank before the user name and the tab after the container are deliberate. The tests
    // expect the saved name and the refilled container without them, so the dialog has to trim
    // both ends.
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
    // The name joins user, region code and container. The popup text "ORD (Chicago)" is cut to
    // "ORD", so user "u" with container "c" gives "u@ORD/c".
    EXPECT_EQ(record.name, config.username + QStringLiteral("@ORD/") + config.container);
    EXPECT_EQ(record.host, test::RackspaceFakePeer::shared().identityHost());
    EXPECT_EQ(record.region, QStringLiteral("ORD"));
    // The record comes back with its password slot empty, yet the reopened form below must show
    // the API key, so the key does not travel in that slot.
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
    // The pane must carry the identity of the saved record, which shows that reopening used it and
    // did not make a new one.
    EXPECT_EQ(left().activeCredential()->id, record.id);
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// User, region and container are the valid ones, so the refusal can only come from the key.
// Comparing providers before and after shows that the pane was left alone.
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
    // The marker is put into the folder that the fake gio presents as the mount, so seeing it in
    // the pane proves the mounted folder is what is listed. The manager is installed before the
    // window opens.
    void SetUp() override
    {
        m_gio.setPrompts({QStringLiteral("User"), QStringLiteral("Password")});
        QFile marker(m_gio.mountFolder() + QStringLiteral("/on the share.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        MountManager::Services services;
        services.gio = m_gio.program();
        // The mount table names only a root file system. No share looks mounted already, so the
        // manager has to run gio, and the mounts of the machine running the test play no part.
        services.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        services.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
        MountManagerBridge::configure(std::make_shared<MountManager>(services));
        openWindow({});
    }

    // The base closes the window and drains the pool while the test's manager is still installed.
    // Restoring the former one first would let late work reach it.
    void TearDown() override
    {
        ShareServerFixture::TearDown();
        MountManagerBridge::configure(m_formerMounts);
    }

    // Initialized when the fixture is constructed, before SetUp replaces the shared manager, so it
    // holds the one to put back.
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
    // The user name is part of the address but the password is not; it appears only among the
    // answers, given in the order of the scripted prompts, User and then Password. Only the first
    // run is checked, so further gio calls are allowed.
    EXPECT_EQ(runs[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("afp://ann@mac.local/Shared")}));
    EXPECT_EQ(runs[0].answers, (QStringList{QStringLiteral("ann"), QStringLiteral("S3cret afp")}));
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].name, QStringLiteral("ann@mac.local/Shared"));
    EXPECT_EQ(saved()[0].bucket, QStringLiteral("Shared"));
}

// --- SMB and NFS ---

// A share of the private Samba, mounted by a stand-in for gio with rclone.
class SambaShareConnectTest : public ShareServerFixture
{
protected:
    // Unlike the AFP fixture this one leaves mountInfoPath at its default: the share is really
    // mounted, and a fixed table would not show it.
    void SetUp() override
    {
        if (!m_peer.isRunning())
            QM_PEER_DID_NOT_START(m_peer.failure());
        MountManager::Services services;
        services.gio = m_peer.writeFakeGio(m_work.path());
        services.recordPath = m_work(QStringLiteral("mounted-shares.json"));
        MountManagerBridge::configure(std::make_shared<MountManager>(services));
        openWindow({});
    }

    void TearDown() override
    {
        ShareServerFixture::TearDown();
        const QString mountFolder = m_work(QStringLiteral("mnt"));
        // A test may fail before anything was mounted, hence the check. Unmounting comes after the
        // window has closed, because open files could keep the mount busy, and before m_work is
        // destroyed, since the mount lies inside it.
        if (test::SambaPeer::isMountPoint(mountFolder))
            test::SambaPeer::unmount(mountFolder);
        MountManagerBridge::configure(m_formerMounts);
    }

    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    test::SambaPeer m_peer;
    test::TempDir m_work;
};

TEST_F(SambaShareConnectTest, TheShareOpensInTheActivePaneWithItsSavedRecord)
{
    auto* dialog = launch<SMBConnectionDialog>(CommandId::connectSMB);
    ASSERT_TRUE(dialog);
    dialog->serverField()->setText(QStringLiteral("smb://") + test::SambaPeer::host());
    dialog->shareField()->setText(test::SambaPeer::share());
    dialog->usernameField()->setText(m_peer.user());
    dialog->passwordField()->setText(test::SambaPeer::password());
    QCoro::waitFor(dialog->connectToServer());

    // Waits for provider, path and an idle pane only; no file name is required, so the test does
    // not depend on what the share contains.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return dynamic_cast<SMBProvider*>(left().provider().get()) && !left().isLoading()
                && left().currentPath() == QLatin1String("/");
        },
        20000))
        << dialog->form().statusLabel()->text().toStdString() << left().errorMessage().toStdString();
    ASSERT_TRUE(left().activeCredential());
    const QString name
        = m_peer.user() + QLatin1Char('@') + test::SambaPeer::host() + QStringLiteral("/share");
    EXPECT_EQ(left().activeCredential()->name, name);
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].bucket, test::SambaPeer::share());
    EXPECT_TRUE(test::SambaPeer::isMountPoint(m_work(QStringLiteral("mnt"))));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// Mounts every share on one folder once the test lets it go.
class GatedMountManager : public MountManagerProtocol
{
public:
    explicit GatedMountManager(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // Permits are counted, so a release that comes before the mount is not lost, and an extra one
    // in TearDown does no harm. The semaphore is declared for at most 8 outstanding permits.
    void release() { m_gate.release(); }

    // Blocks the calling thread until release() has supplied a permit, and each permit lets one
    // mount through. It must be called off the GUI thread, or the test could never reach its
    // release. AFP and NFS mounts do not pass the gate.
    QString mountSMB(const QString&, const QString&, const QString&, const std::optional<QString>&,
                     const std::optional<QString>&, bool, bool, const std::optional<QString>&,
                     const std::optional<QString>&) override
    {
        m_gate.acquire();
        return m_folder;
    }
    QString mountAFP(const QString&, const QString&, const QString&, const std::optional<QString>&) override
    {
        return m_folder;
    }
    QString mountNFS(const QString&, const QString&, std::optional<int> nfsVersion, bool, bool softMount,
                     bool, const QString& transportProtocol, std::optional<int> timeout, std::optional<int>,
                     const std::optional<QString>& additionalOptions) override
    {
        // Keeps five of the arguments as text, in this order: version, soft or hard, transport,
        // timeout, extra options. An absent number is written as "0" and absent options as an
        // empty string, so the list has five entries either way.
        m_nfs = QStringList{QString::number(nfsVersion.value_or(0)), softMount ? "soft" : "hard",
                            transportProtocol, QString::number(timeout.value_or(0)),
                            additionalOptions.value_or(QString())};
        return m_folder;
    }
    void unmount(const QString&) override { }

    // What the last NFS mount was asked for.
    QStringList m_nfs;

private:
    QString m_folder;
    std::counting_semaphore<8> m_gate{0};
};

class HeldShareConnectTest : public ShareServerFixture
{
protected:
    void SetUp() override
    {
        QFile marker(m_mounted + QStringLiteral("/on the share.txt"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        MountManagerBridge::configure(m_mounts);
        openWindow({});
    }

    void TearDown() override
    {
        // A test that failed before its own release would leave a mount blocked, and the base's
        // wait for the pool might then never end. The permit therefore has to come first.
        m_mounts->release();
        ShareServerFixture::TearDown();
        MountManagerBridge::configure(m_formerMounts);
    }

    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    QString m_mounted = m_dir.mkdir(QStringLiteral("mounted"));
    // Members are initialized in declaration order, so m_mounted must stay above this line for the
    // manager to receive its path.
    std::shared_ptr<GatedMountManager> m_mounts = std::make_shared<GatedMountManager>(m_mounted);
};

// Cancel hides the dialog but does not abandon a mount already under way: once it completes, the
// share still opens and its record is still saved.
TEST_F(HeldShareConnectTest, CancelDuringASlowMountStillOpensTheShareWhenItComes)
{
    auto* dialog = launch<SMBConnectionDialog>(CommandId::connectSMB);
    ASSERT_TRUE(dialog);
    dialog->serverField()->setText(QStringLiteral("nas.local"));
    dialog->shareField()->setText(QStringLiteral("Shared"));
    dialog->usernameField()->setText(QStringLiteral("ann"));
    // The task starts at once and runs until it has to wait, with the mount held at the gate. It
    // is kept rather than awaited, so that Cancel can be clicked in between; waiting here would
    // hang, since nothing has released the gate yet.
    QCoro::Task<> connecting = dialog->connectToServer();
    QTest::mouseClick(dialog->form().cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dynamic_cast<SMBProvider*>(left().provider().get()));

    m_mounts->release();
    QCoro::waitFor(std::move(connecting));
    ASSERT_TRUE(lists<SMBProvider>(QStringLiteral("/"), QStringLiteral("on the share.txt")))
        << left().errorMessage().toStdString();
    ASSERT_TRUE(left().activeCredential());
    EXPECT_EQ(left().activeCredential()->name, QStringLiteral("ann@nas.local/Shared"));
    EXPECT_EQ(saved().size(), 1);
}

TEST_F(HeldShareConnectTest, ASavedNFSExportReopensWithItsVersionAndOptions)
{
    const StoredCredential record = offGuiThread([this] {
        return m_connections.saveNFSConfig(QStringLiteral("nas/e"), QStringLiteral("nas"),
                                           QStringLiteral("/e"), 3, false, true, false, QStringLiteral("udp"),
                                           600, std::nullopt, QStringLiteral("resvport"));
    });
    QCoro::waitFor(m_window->connectionLaunchers().connector().restoreWorkspace(
        {{QStringLiteral("/"), record}, {m_dir.path(), std::nullopt}}));
    ASSERT_TRUE(lists<NFSProvider>(QStringLiteral("/"), QStringLiteral("on the share.txt")))
        << left().errorMessage().toStdString();
    // Traces the saved values through to the mount call: version 3, the soft flag set to true,
    // transport udp, timeout 600 and the option resvport. A value lost on the way would show up as
    // "0", "hard" or an empty string.
    EXPECT_EQ(m_mounts->m_nfs, (QStringList{"3", "soft", "udp", "600", "resvport"}));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

// A restored pane whose saved share asks for encryption, with gio standing by.
class RestoredShareTest : public ShareServerFixture
{
protected:
    void SetUp() override
    {
        MountManager::Services services;
        // A working gio is provided on purpose, so that the refusal in the test cannot be put down
        // to a missing program.
        services.gio = m_gio.program();
        services.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        services.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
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

TEST_F(RestoredShareTest, ASavedEncryptedShareIsNeverReopenedWithoutEncryption)
{
    const StoredCredential record = offGuiThread([this] {
        return m_connections.saveSMBCredential(QStringLiteral("ann@nas/Shared"), QStringLiteral("nas"),
                                               QStringLiteral("Shared"), QStringLiteral("ann"),
                                               QStringLiteral("pw"), std::nullopt,
                                               QStringLiteral("soft,shareencrypt,nobrowse"));
    });
    // Checks first that the encryption option survives the way from record to provider:
    // "soft,shareencrypt,nobrowse" becomes three options in the same order. If it were dropped
    // here, the later mount would have no reason to refuse.
    const ProviderRef made = SavedConnectionProviders::makeProvider(record);
    ASSERT_TRUE(dynamic_cast<SMBProvider*>(made.get()));
    EXPECT_EQ(static_cast<SMBProvider&>(*made).config().mountOptions(),
              (QStringList{"soft", "shareencrypt", "nobrowse"}));

    // The alert comes up while the restore is being awaited, so its answer has to be scripted
    // beforehand.
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    const ProviderRef before = left().provider();
    QCoro::waitFor(m_window->connectionLaunchers().connector().restoreWorkspace(
        {{QStringLiteral("/"), record}, {m_dir.path(), std::nullopt}}));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.contains(
        QStringLiteral("Mount failed: SMB encryption cannot be requested through GVfs")))
        << m_prompter.asked()[0].informativeText.toStdString();
    // An empty run list shows that the mount was refused before gio was started, so no unencrypted
    // attempt was made, not even one that failed.
    EXPECT_TRUE(m_gio.runs().isEmpty());
    EXPECT_FALSE(dynamic_cast<SMBProvider*>(left().provider().get()));
}

}  // namespace

}  // namespace shareServerConnectTest
