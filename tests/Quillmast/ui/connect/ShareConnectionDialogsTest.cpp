// The WebDAV, AFP and Rackspace dialogs offscreen: the shared frame, the
// saved list, the extras block and each dialog's own rules. Successful
// connects go through a mount manager of the test's own that mounts an AFP
// volume on a temporary folder; failures through servers that refuse.

#include "Quillmast/model/connections/ConnectionExtras.h"
#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/ui/connect/AFPConnectionDialog.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/connect/RackspaceConnectionDialog.h"
#include "Quillmast/ui/connect/WebDAVConnectionDialog.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/mount/AFPProvider.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/MountManagerProtocol.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/rackspace/RackspaceIdentity.h"
#include "TessalCore/rackspace/RackspaceProvider.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>
#include <semaphore>

namespace shareConnectionDialogsTest {

namespace {

// Runs the work on a new thread and blocks until it ends, then returns its result or rethrows its
// exception. As the caller waits, work may capture the caller's locals by reference. The GUI's
// event loop does not run meanwhile, so work must not depend on it.
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// Mounts every AFP volume on one folder; a held mount waits until released.
class FolderMountManager : public MountManagerProtocol
{
public:
    explicit FolderMountManager(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // Call it before the connect starts, as the flag is read once when the mount begins. release()
    // lets one held mount through and does not clear the flag, so a later mount would wait again.
    void hold() { m_held = true; }
    void release() { m_gate.release(); }

    // Throws, so a dialog that took the wrong protocol would show up as a failed connect.
    QString mountSMB(const QString&, const QString&, const QString&, const std::optional<QString>&,
                     const std::optional<QString>&, bool, bool, const std::optional<QString>&,
                     const std::optional<QString>&) override
    {
        throw std::runtime_error("no SMB here");
    }
    // The host is noted only after the gate opens, so a held mount leaves m_hosts as it was. A
    // held call blocks its thread, so it must not be the GUI thread, from which the test releases
    // it.
    QString mountAFP(const QString& host, const QString&, const QString&,
                     const std::optional<QString>&) override
    {
        if (m_held)
            m_gate.acquire();
        m_hosts.push_back(host);
        return m_folder;
    }
    QString mountNFS(const QString&, const QString&, std::optional<int>, bool, bool, bool, const QString&,
                     std::optional<int>, std::optional<int>, const std::optional<QString>&) override
    {
        throw std::runtime_error("no NFS here");
    }
    // Nothing was really mounted, and the folder belongs to the fixture's temporary directory.
    void unmount(const QString&) override { }

    // Written by the mounting call without a lock; tests read it once the connect has been waited
    // for.
    std::vector<QString> m_hosts;

private:
    QString m_folder;
    // Atomic because the test's thread sets it and the mounting thread reads it.
    std::atomic<bool> m_held = false;
    // Starts at zero, so the first acquire waits; a release that comes first is remembered and
    // lets that acquire pass at once.
    std::binary_semaphore m_gate{0};
};

// Only storing fails. Everything else is inherited, so loading the saved list still goes to the
// keyring peer.
class RefusingKeychain : public Keychain
{
public:
    void setPassword(const QString& service, const QString& account, const QString&,
                     const QByteArray&) override
    {
        throw KeychainException(service, account, QStringLiteral("The keyring is locked"));
    }
};

// Picks the dialog class in open(). The tests cast the returned reference statically, so the kind
// passed and the class cast to must agree.
enum class Kind { webDAV, afp, rackspace };

// Opens one dialog at a time and collects what it connects. A test that needs saved connections
// calls useKeychain() first, then saves records, then opens the dialog; form(), status() and
// statusColor() need an open dialog.
class ShareConnectionDialogTest : public ::testing::Test
{
protected:
    ShareConnectionDialogTest()
    {
        // Points Rackspace sign-in at a local port, so that no test reaches the real service. The
        // refusal tests put their own server here before they open the dialog.
        m_defaults.set(RackspaceIdentity::hostSettingKey, QStringLiteral("127.0.0.1:1"));
        MountManagerBridge::configure(m_mounts);
    }

    // The order matters: closing the dialog stops new work, the wait lets running work end, and
    // only then is the former mount manager put back. Restored earlier, a late connect could reach
    // a manager that really mounts.
    ~ShareConnectionDialogTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
        MountManagerBridge::configure(m_formerMounts);
    }

    // Call it before open(), since services() copies the store's address at that moment; without
    // it the dialog gets a null store. The peer is shared between tests, so its items are cleared
    // to start from an empty list.
    void useKeychain(Keychain& keychain = Keychain::shared())
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_store = std::make_unique<KeychainConnectionStore>(keychain, m_defaults, m_clock);
    }

    ConnectionDialogServices services()
    {
        ConnectionDialogServices services;
        services.connections = m_store.get();
        services.context = &m_context;
        services.pause = m_pauses.pause();
        // Gives the provider this fixture's defaults, and with them the sign-in host set there.
        // AFP needs no maker here, as its mounts go through the bridge.
        services.providerMakers.set<RackspaceConnectionConfig>(
            [this](const RackspaceConnectionConfig& config) {
                RackspaceProviderEnvironment environment;
                environment.defaults = &m_defaults;
                return std::make_shared<RackspaceProvider>(config, environment);
            });
        return services;
    }

    // The callback is set before the dialog is shown, and the list is loaded before returning, so
    // the popup is complete when a test reads it. Another call replaces the dialog, and references
    // to the former one end.
    SavedConnectionDialog& open(Kind kind)
    {
        switch (kind) {
        case Kind::webDAV: m_dialog = std::make_unique<WebDAVConnectionDialog>(services()); break;
        case Kind::afp: m_dialog = std::make_unique<AFPConnectionDialog>(services()); break;
        case Kind::rackspace: m_dialog = std::make_unique<RackspaceConnectionDialog>(services()); break;
        }
        // Notes each connection handed over, with its saved record or none. It writes to the
        // fixture, which is one more reason to drop the dialog before the members go.
        m_dialog->setOnConnect(
            [this](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> record) {
                m_connected.push_back({std::move(provider), std::move(record)});
            });
        m_dialog->show();
        QCoro::waitFor(m_dialog->reloadSavedConnections());
        return *m_dialog;
    }

    // Opens an AFP dialog that is ready to connect. The spaces are there on purpose: those around
    // the address are to be trimmed, those around the password belong to it and must survive.
    AFPConnectionDialog& afp()
    {
        auto& dialog = static_cast<AFPConnectionDialog&>(open(Kind::afp));
        dialog.serverField()->setText(QStringLiteral(" afp://mac.local "));
        dialog.volumeField()->setText(QStringLiteral("Shared"));
        dialog.usernameField()->setText(QStringLiteral("ann"));
        dialog.passwordField()->setText(QStringLiteral(" pw "));
        return dialog;
    }

    // Asks the store itself and not the dialog, on a thread of its own. It needs useKeychain() to
    // have run.
    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_store->loadAllCredentials(); });
    }

    // Stores a record whose fields follow from its name: "newer" gets the host "h-newer" and the
    // note "note of newer", so a test can tell which record filled the form.
    StoredCredential saveAFP(const QString& name, const std::optional<QString>& color = std::nullopt)
    {
        return offGuiThread([&] {
            StoredCredential record
                = m_store->saveAFPCredential(name, QStringLiteral("h-") + name, QStringLiteral("v"),
                                             QStringLiteral("u"), QStringLiteral("pw"));
            ConnectionExtras extras;
            extras.note = QStringLiteral("note of ") + name;
            m_store->updateExtras(extras, record.id);
            if (color) {
                record.colorLabel = color;
                // The record was returned before the note was stored, so the note is copied in
                // before the whole record is written back with its colour.
                record.note = extras.note;
                m_store->updateCredential(record);
            }
            return record;
        });
    }

    ConnectionDialogForm& form() { return m_dialog->form(); }
    QString status() { return form().statusLabel()->text(); }
    QColor statusColor() { return form().statusLabel()->palette().color(QPalette::WindowText); }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ManualClock m_clock;
    std::unique_ptr<KeychainConnectionStore> m_store;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    test::ManualPauses m_pauses;
    // Read while the members are initialised, before the constructor's body installs the test's
    // manager, so this is really the former one.
    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    // Makes its folder in m_dir, which therefore has to be declared above it.
    std::shared_ptr<FolderMountManager> m_mounts
        = std::make_shared<FolderMountManager>(m_dir.mkdir(QStringLiteral("mounted")));
    std::unique_ptr<SavedConnectionDialog> m_dialog;
    std::vector<std::pair<std::shared_ptr<TessalProvider>, std::optional<StoredCredential>>> m_connected;
};

// --- the frame of each dialog ---

struct FrameCase
{
    const char* name;
    Kind kind;
    // The size without the extras block; the window's height is this plus the block's growth.
    QSize contentSize;
    const char* title;
    const char* progress;
    // How many controls are disabled during a connect. A field added to a dialog but left out of
    // that list shows up as a difference here.
    int busyControls;
};

class ShareDialogFrameTest : public ShareConnectionDialogTest, public ::testing::WithParamInterface<FrameCase>
{
};

TEST_P(ShareDialogFrameTest, OpensAtItsSizeGrownByTheExtrasWithAnEmptyForm)
{
    SavedConnectionDialog& dialog = open(GetParam().kind);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(dialog.contentSize(), GetParam().contentSize);
    EXPECT_EQ(dialog.progressText(), QString::fromUtf8(GetParam().progress));
    QGridLayout* grid = dialog.extrasView().grid();
    // The height is worked out from the live layout, as the size hint varies with fonts and style.
    // Only the content size is a fixed number in the cases.
    const int grown = ConnectionExtrasView::growth(grid->sizeHint().height(), grid->rowCount());
    EXPECT_EQ(dialog.size(), QSize(GetParam().contentSize.width(), GetParam().contentSize.height() + grown));
    // Equal limits mean the user cannot resize the window.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(grid->rowCount(), 5);

    EXPECT_EQ(form().saveCredentialsCheckbox()->text(), QStringLiteral("Save to Keychain"));
    EXPECT_TRUE(form().saveCredentialsCheckbox()->isChecked());
    EXPECT_FALSE(form().testButton()->isVisible());
    // The button is too narrow for a word, so its accessible name is what tells a screen reader
    // its purpose.
    EXPECT_EQ(form().deleteButton()->width(), 24);
    EXPECT_EQ(form().deleteButton()->accessibleName(), QStringLiteral("Delete"));
    // No store was set up, so the popup holds just the entry for a new connection, and there is
    // nothing to delete.
    EXPECT_EQ(form().savedConnectionsPopup()->count(), 1);
    EXPECT_EQ(form().savedConnectionsPopup()->currentText(), QStringLiteral("New Connection..."));
    EXPECT_FALSE(form().deleteButton()->isEnabled());
    EXPECT_EQ(dialog.busyControls().size(), GetParam().busyControls);
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(statusColor(), systemColor(SystemColor::secondaryLabel));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ShareDialogFrameTest,
    ::testing::Values(
        FrameCase{"WebDAV", Kind::webDAV, {450, 340}, "Connect to WebDAV Server", "Connecting...", 7},
        FrameCase{"AFP", Kind::afp, {450, 360}, "Connect to AFP Share", "Connecting...", 7},
        FrameCase{"Rackspace",
                  Kind::rackspace,
                  {450, 380},
                  "Connect to Rackspace Cloud Files",
                  "Authenticating...",
                  7}),
    [](const auto& info) { return std::string(info.param.name); });

// A usable height gets a margin of 14: 170 becomes 184. With zero or less, each row counts 32
// instead: five rows give 174, and two rows give 78 whatever the negative hint was.
TEST(ConnectionExtrasViewTest, AWindowGrowsByTheRowsWhenTheBlockCannotTellItsHeight)
{
    EXPECT_EQ(ConnectionExtrasView::growth(170, 5), 184);
    EXPECT_EQ(ConnectionExtrasView::growth(0, 5), 5 * 32 + 14);
    EXPECT_EQ(ConnectionExtrasView::growth(-3, 2), 2 * 32 + 14);
}

// --- validation and the status line ---

struct ValidationCase
{
    const char* name;
    Kind kind;
    // What the dialog asks for first when everything is empty; later fields are not mentioned
    // until this one is filled.
    const char* message;
};

class ShareDialogValidationTest : public ShareConnectionDialogTest,
                                  public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P(ShareDialogValidationTest, AnEmptyFormSaysWhatComesFirstInRedForThreeSeconds)
{
    open(GetParam().kind);
    QTest::mouseClick(form().connectButton(), Qt::LeftButton);
    EXPECT_EQ(status(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    // Validation fails before the busy state, so the user can correct the field and press the
    // button again at once.
    EXPECT_TRUE(form().connectButton()->isEnabled());
    // Comparing the whole list checks both the length of the pause and that there is exactly one.
    ASSERT_EQ(m_pauses.pending(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(statusColor(), systemColor(SystemColor::secondaryLabel));
    EXPECT_TRUE(m_connected.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ShareDialogValidationTest,
    ::testing::Values(ValidationCase{"WebDAV", Kind::webDAV, "Please enter a WebDAV URL"},
                      ValidationCase{"AFP", Kind::afp, "Please enter a server address"},
                      ValidationCase{"Rackspace", Kind::rackspace, "Please enter your Rackspace username"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each error starts its own pause and does not cancel the one before. When the oldest ends it
// clears whatever the line holds, here the second message, while the second pause is still
// pending.
TEST_F(ShareConnectionDialogTest, ASecondErrorIsClearedByTheFirstOnesReset)
{
    auto& dialog = static_cast<AFPConnectionDialog&>(open(Kind::afp));
    QTest::mouseClick(form().connectButton(), Qt::LeftButton);
    dialog.serverField()->setText(QStringLiteral("mac.local"));
    QTest::mouseClick(form().connectButton(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("Please enter a volume name"));
    ASSERT_EQ(m_pauses.pendingCount(), 2);
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
}

// The scheme is checked before connecting, so the message is there right after the click, without
// waiting for a network answer.
TEST_F(ShareConnectionDialogTest, AWebDAVAddressOfAnotherSchemeIsRefused)
{
    auto& dialog = static_cast<WebDAVConnectionDialog&>(open(Kind::webDAV));
    dialog.urlField()->setText(QStringLiteral("ftp://files.example/"));
    QTest::mouseClick(form().connectButton(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("Please enter a valid HTTP or HTTPS URL"));
}

// --- connecting ---

struct RefusalCase
{
    const char* name;
    Kind kind;
};

// Takes each connection and hangs up once the test's event loop runs, so the
// dialog is still connecting when connectToServer() first returns however
// fast the machine is.
class HangUpServer
{
public:
    HangUpServer()
    {
        // No port is named, so the system picks a free one and parallel runs do not collide;
        // address() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the loop takes them all.
            // deleteLater() frees each socket once control is back in the event loop, not in the
            // middle of this handler.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

class ShareDialogRefusalTest : public ShareConnectionDialogTest,
                               public ::testing::WithParamInterface<RefusalCase>
{
protected:
    HangUpServer m_hangUp;
};

TEST_P(ShareDialogRefusalTest, TheControlsAreBusyWhileConnectingAndTheFailureStaysInRed)
{
    // Replaces the address from the constructor, and has to come before the connect, when the
    // provider reads its defaults.
    m_defaults.set(RackspaceIdentity::hostSettingKey, m_hangUp.address());
    SavedConnectionDialog& dialog = open(GetParam().kind);
    if (GetParam().kind == Kind::webDAV) {
        static_cast<WebDAVConnectionDialog&>(dialog).urlField()->setText(
            QStringLiteral("http://%1/dav/").arg(m_hangUp.address()));
    } else {
        auto& rackspace = static_cast<RackspaceConnectionDialog&>(dialog);
        rackspace.usernameField()->setText(QStringLiteral("admin"));
        rackspace.apiKeyField()->setText(QStringLiteral("key"));
        rackspace.containerField()->setText(QStringLiteral("backups"));
    }
    // The coroutine runs at once up to its first suspension and then returns here. The checks
    // below see the busy state, since the server cannot hang up before the event loop runs.
    QCoro::Task<> connecting = dialog.connectToServer();
    for (QWidget* control : dialog.busyControls())
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    // Cancel is the one button that has to work during a connect, so it is not among the busy
    // controls.
    EXPECT_TRUE(form().cancelButton()->isEnabled());
    EXPECT_FALSE(form().spinner()->isHidden());
    EXPECT_EQ(status(), dialog.progressText());

    // Runs the event loop, in which the server takes the connection and drops it, until the
    // connect has failed.
    QCoro::waitFor(std::move(connecting));
    for (QWidget* control : dialog.busyControls())
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(form().spinner()->isHidden());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Connection failed: "))) << status().toStdString();
    // The text has to be longer than its prefix, so an error without a reason would fail; the
    // wording itself is left open.
    EXPECT_GT(status().size(), QStringLiteral("Connection failed: ").size());
    EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_connected.empty());
    // The failure is still shown after the connect ends and goes only with its pause.
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ShareDialogRefusalTest,
                         ::testing::Values(RefusalCase{"WebDAV", Kind::webDAV},
                                           RefusalCase{"Rackspace", Kind::rackspace}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one connect through all its results: the mount call, the provider, the saved record and
// the notification. Input is cleaned differently by field: the address and group are trimmed, the
// password is not.
TEST_F(ShareConnectionDialogTest, AnAFPConnectHandsTheHostOnAsTypedAndSavesWithTheExtras)
{
    useKeychain();
    AFPConnectionDialog& dialog = afp();
    dialog.extrasView().groupField()->setEditText(QStringLiteral(" Studio "));
    dialog.extrasView().colorPopup()->setCurrentText(QStringLiteral("Green"));
    // A note of nothing but spaces counts as no note, so the record holds none and not an empty
    // text.
    dialog.extrasView().noteField()->setText(QStringLiteral("  "));
    int announced = 0;
    NotificationToken token = m_center.addObserver(ConnectionDialogServices::connectionsDidChange, nullptr,
                                                   [&](const Notification&) { ++announced; });

    QCoro::waitFor(dialog.connectToServer());
    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    // Only the outer spaces are gone. The scheme stays in the host as typed, and the record's name
    // below shows it too.
    EXPECT_EQ(m_mounts->m_hosts, std::vector<QString>{QStringLiteral("afp://mac.local")});
    const auto* mounted = dynamic_cast<AFPProvider*>(m_connected[0].first.get());
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->config().password, QStringLiteral(" pw "));
    const std::optional<StoredCredential>& record = m_connected[0].second;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("ann@afp://mac.local/Shared"));
    EXPECT_EQ(record->password, QStringLiteral(" pw "));
    EXPECT_EQ(record->group, QStringLiteral("Studio"));
    // The popup shows "Green" while the record holds the lower-case key, so the stored value does
    // not depend on the label.
    EXPECT_EQ(record->colorLabel, QStringLiteral("green"));
    EXPECT_FALSE(record->note);
    EXPECT_EQ(announced, 1);
    // Reads the keyring again, as the record handed over alone would not prove that it was stored.
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].group, QStringLiteral("Studio"));
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(ShareConnectionDialogTest, WithTheBoxOffNothingIsSavedOrAnnounced)
{
    useKeychain();
    AFPConnectionDialog& dialog = afp();
    // The box has to be cleared after afp(), because a newly opened dialog starts with it checked.
    form().saveCredentialsCheckbox()->setChecked(false);
    int announced = 0;
    NotificationToken token = m_center.addObserver(ConnectionDialogServices::connectionsDidChange, nullptr,
                                                   [&](const Notification&) { ++announced; });
    QCoro::waitFor(dialog.connectToServer());
    ASSERT_EQ(m_connected.size(), 1u);
    // The pane still gets its connection, but without a record to refer to.
    EXPECT_FALSE(m_connected[0].second);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(ShareConnectionDialogTest, ARefusedSaveIsToldOnceThePaneHasTheConnection)
{
    RefusingKeychain refusing;
    // The store is built on the refusing keychain, so the mount succeeds and only the save after
    // it fails.
    useKeychain(refusing);
    // The answer is scripted before the connect, since the alert comes up while waitFor() is still
    // running.
    m_prompter.expect(QStringLiteral("Connection Not Saved"), AlertAnswer::button(0));
    int announced = 0;
    NotificationToken token = m_center.addObserver(ConnectionDialogServices::connectionsDidChange, nullptr,
                                                   [&](const Notification&) { ++announced; });
    QCoro::waitFor(afp().connectToServer());
    ASSERT_EQ(m_connected.size(), 1u);
    // A failed save does not cost the user the connection: it is handed over without a record, and
    // the change is still announced once.
    EXPECT_FALSE(m_connected[0].second);
    EXPECT_EQ(announced, 1);
    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_TRUE(m_prompter.asked()[0].informativeText.contains(QStringLiteral("The keyring is locked")))
        << m_prompter.asked()[0].informativeText.toStdString();
}

// Cancel hides the window but does not stop a mount under way; its result is still saved and
// handed over. So the dialog object has to live on while hidden, until the connect has ended.
TEST_F(ShareConnectionDialogTest, CancelHidesTheDialogButTheConnectRunsOnAndSaves)
{
    useKeychain();
    AFPConnectionDialog& dialog = afp();
    // Holding the mount keeps the connect unfinished for as long as the test needs, whatever the
    // machine's speed.
    m_mounts->hold();
    QCoro::Task<> connecting = dialog.connectToServer();
    EXPECT_EQ(dialog.busyControls().size(), 7);
    for (QWidget* control : dialog.busyControls())
        EXPECT_FALSE(control->isEnabled());
    QTest::mouseClick(form().cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_connected.empty());

    // The release must come before the wait, or the connect would never end and the test would
    // hang.
    m_mounts->release();
    QCoro::waitFor(std::move(connecting));
    ASSERT_EQ(m_connected.size(), 1u);
    EXPECT_TRUE(m_connected[0].second);
    EXPECT_EQ(saved().size(), 1);
}

// --- the saved list ---

TEST_F(ShareConnectionDialogTest, TheSavedListOffersNamesAfterASeparatorAndFillsTheForm)
{
    useKeychain();
    saveAFP(QStringLiteral("older"));
    // Gives the two records different times, so that the order, newest first, is certain.
    m_clock.advance(std::chrono::seconds(5));
    saveAFP(QStringLiteral("newer"), QStringLiteral("turquoise"));
    auto& dialog = static_cast<AFPConnectionDialog&>(open(Kind::afp));
    QComboBox* popup = form().savedConnectionsPopup();
    // Four entries: the new connection at 0, a separator without text at 1, then "newer" at 2 and
    // "older" at 3.
    ASSERT_EQ(popup->count(), 4);
    EXPECT_EQ(popup->itemText(0), QStringLiteral("New Connection..."));
    EXPECT_TRUE(popup->itemText(1).isEmpty());
    EXPECT_EQ(popup->itemText(2), QStringLiteral("newer"));
    EXPECT_EQ(popup->itemText(3), QStringLiteral("older"));
    EXPECT_TRUE(form().deleteButton()->isEnabled());

    // Choosing the separator must leave the form alone.
    form().chooseEntry(1);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    // The record is read in the background, so the spy is set up before the choice and waited on
    // before the fields are read.
    QSignalSpy loaded(&dialog, &SavedConnectionDialog::savedConnectionLoaded);
    form().chooseEntry(2);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral("h-newer"));
    EXPECT_EQ(dialog.volumeField()->text(), QStringLiteral("v"));
    EXPECT_EQ(dialog.passwordField()->text(), QStringLiteral("pw"));
    EXPECT_EQ(dialog.extrasView().noteField()->text(), QStringLiteral("note of newer"));
    // A colour this version does not know shows as none.
    EXPECT_EQ(dialog.extrasView().colorPopup()->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(form().deleteButton()->isEnabled());

    // Going back to a new connection clears the form at once, as nothing has to be loaded; hence
    // no wait here.
    form().chooseEntry(0);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_TRUE(dialog.extrasView().noteField()->text().isEmpty());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
}

TEST_F(ShareConnectionDialogTest, DeletingAsksByNameAndEmptiesTheForm)
{
    useKeychain();
    saveAFP(QStringLiteral("studio"));
    auto& dialog = static_cast<AFPConnectionDialog&>(open(Kind::afp));
    QSignalSpy loaded(&dialog, &SavedConnectionDialog::savedConnectionLoaded);
    // With a single record, entry 2 is that record: 0 is the new connection and 1 the separator.
    form().chooseEntry(2);
    ASSERT_TRUE(loaded.wait(5000));

    // The buttons are Delete, then Cancel, so button 1 declines. The record and the filled form
    // must both survive that.
    m_prompter.expect(QStringLiteral("Delete Saved Connection?"), AlertAnswer::button(1));
    QCoro::waitFor(dialog.deleteConnection());
    EXPECT_EQ(saved().size(), 1);
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral("h-studio"));

    m_prompter.expect(QStringLiteral("Delete Saved Connection?"), AlertAnswer::button(0));
    QCoro::waitFor(dialog.deleteConnection());
    ASSERT_EQ(m_prompter.asked().size(), 2);
    // The second question is looked at; the first was the one declined above.
    const Alert& asked = m_prompter.asked()[1];
    EXPECT_EQ(asked.informativeText, QStringLiteral("Are you sure you want to delete \"studio\"?"));
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Delete", "Cancel"}));
    EXPECT_EQ(asked.style, AlertStyle::warning);
    EXPECT_FALSE(asked.parentWindow);
    EXPECT_TRUE(saved().isEmpty());
    // With the last record gone the separator goes too, and only the entry for a new connection is
    // left.
    EXPECT_EQ(form().savedConnectionsPopup()->count(), 1);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_TRUE(dialog.extrasView().noteField()->text().isEmpty());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
}

TEST_F(ShareConnectionDialogTest, ARackspaceRegionIsChosenByItsStoredCode)
{
    useKeychain();
    // Both records are saved without moving the clock, so their times do not decide which comes
    // first.
    offGuiThread([this] {
        m_store->saveRackspaceCredential(QStringLiteral("a"), QStringLiteral("admin"),
                                         QStringLiteral(" key "), QStringLiteral("lon"),
                                         QStringLiteral("backups"));
        m_store->saveRackspaceCredential(QStringLiteral("b"), QStringLiteral("admin"), QStringLiteral("key"),
                                         QStringLiteral("mars"), QStringLiteral("backups"));
    });
    auto& dialog = static_cast<RackspaceConnectionDialog&>(open(Kind::rackspace));
    QSignalSpy loaded(&dialog, &SavedConnectionDialog::savedConnectionLoaded);
    // Looked up by name because the order is open. The two records are at 2 and 3, so the other
    // one is at 3 when this is at 2, and at 2 otherwise.
    const int lon = form().savedConnectionsPopup()->findText(QStringLiteral("a"));
    form().chooseEntry(lon);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(dialog.regionPopup()->currentText(), QStringLiteral("LON (London)"));
    EXPECT_EQ(dialog.apiKeyField()->text(), QStringLiteral(" key "));
    form().chooseEntry(lon == 2 ? 3 : 2);
    // The same spy waits for a second signal, so the form is known to hold the other record before
    // it is read.
    ASSERT_TRUE(loaded.wait(5000));
    // The stored code "mars" matches no region, so the popup shows Dallas and does not keep London
    // from the record before.
    EXPECT_EQ(dialog.regionPopup()->currentText(), QStringLiteral("DFW (Dallas)"));
    form().chooseEntry(0);
    EXPECT_TRUE(dialog.apiKeyField()->text().isEmpty());
    EXPECT_TRUE(form().saveCredentialsCheckbox()->isChecked());
}

}  // namespace

}  // namespace shareConnectionDialogsTest
