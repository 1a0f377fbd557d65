// The SMB and NFS dialogs offscreen: their frames without mount options,
// the guest rules, a saved connection filling the form, and connects through
// the mount manager with a stand-in for gio, or through a manager of the
// test's own that holds a mount until the test lets it go.

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/mounts/MountManager.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/ui/connect/AdvancedOptionsDisclosure.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/connect/NFSConnectionDialog.h"
#include "Quillmast/ui/connect/SMBConnectionDialog.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/mount/MountManagerBridge.h"
#include "TessalCore/mount/NFSProvider.h"
#include "TessalCore/mount/SMBProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/mounts/FakeGio.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

namespace mountShareDialogsTest {

namespace {

template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// Every text a label or button of dialog shows.
QStringList shownTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

// The controls GVfs could not act on: none may be offered.
void expectNoMountOptions(const QWidget& dialog)
{
    const QStringList texts = shownTexts(dialog);
    for (const char* text : {"Soft mount (prevent hangs)", "Disable caching",
                             "Encryption:", "Options:", "NFS Version:", "Interruptible",
                             "Protocol:", "Timeout:", "Dead timeout:", "Advanced Options"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(dialog.findChildren<AdvancedOptionsDisclosure*>().isEmpty());
}

class MountShareDialogTest : public ::testing::Test
{
protected:
    MountShareDialogTest()
    {
        m_gio.setPrompts({QStringLiteral("User"), QStringLiteral("Domain"), QStringLiteral("Password")});
        MountManager::Services services;
        services.gio = m_gio.program();
        services.mountInfoPath
            = m_dir.file(QStringLiteral("mountinfo"), "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n");
        services.recordPath = m_dir(QStringLiteral("mounted-shares.json"));
        MountManagerBridge::configure(std::make_shared<MountManager>(services));
    }

    ~MountShareDialogTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
        MountManagerBridge::configure(m_formerMounts);
    }

    void useKeychain()
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_store = std::make_unique<KeychainConnectionStore>(Keychain::shared(), m_defaults, m_clock);
    }

    ConnectionDialogServices services()
    {
        ConnectionDialogServices services;
        services.connections = m_store.get();
        services.context = &m_context;
        services.pause = m_pauses.pause();
        return services;
    }

    template <typename Dialog> Dialog& open()
    {
        auto dialog = std::make_unique<Dialog>(services());
        Dialog& made = *dialog;
        m_dialog = std::move(dialog);
        m_dialog->setOnConnect(
            [this](std::shared_ptr<TessalProvider> provider, std::optional<StoredCredential> record) {
                m_connected.push_back({std::move(provider), std::move(record)});
            });
        m_dialog->show();
        QCoro::waitFor(m_dialog->reloadSavedConnections());
        return made;
    }

    // The dialog's closed height: its content grown by the extras block.
    int closedHeight() const
    {
        QGridLayout* grid = m_dialog->extrasView().grid();
        return m_dialog->contentSize().height()
            + ConnectionExtrasView::growth(grid->sizeHint().height(), grid->rowCount());
    }

    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_store->loadAllCredentials(); });
    }

    ConnectionDialogForm& form() { return m_dialog->form(); }
    QString status() { return form().statusLabel()->text(); }
    QColor statusColor() { return form().statusLabel()->palette().color(QPalette::WindowText); }

    void choose(const QString& name)
    {
        const int index = form().savedConnectionsPopup()->findText(name);
        ASSERT_GE(index, 2);
        form().savedConnectionsPopup()->setCurrentIndex(index);
        QCoro::waitFor(m_dialog->savedConnectionSelected(index));
    }

    test::TempDir m_dir;
    test::FakeGio m_gio;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ManualClock m_clock;
    std::unique_ptr<KeychainConnectionStore> m_store;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    test::ManualPauses m_pauses;
    std::shared_ptr<MountManagerProtocol> m_formerMounts = MountManagerBridge::shared();
    std::unique_ptr<SavedConnectionDialog> m_dialog;
    std::vector<std::pair<std::shared_ptr<TessalProvider>, std::optional<StoredCredential>>> m_connected;
};

// --- SMB ---

class SMBDialogTest : public MountShareDialogTest
{
protected:
    SMBConnectionDialog& fill()
    {
        auto& dialog = open<SMBConnectionDialog>();
        dialog.serverField()->setText(QStringLiteral(" smb://nas.local/ignored "));
        dialog.shareField()->setText(QStringLiteral("Shared"));
        dialog.domainField()->setText(QStringLiteral("CORP"));
        dialog.usernameField()->setText(QStringLiteral("ann"));
        dialog.passwordField()->setText(QStringLiteral(" S3cret smb "));
        return dialog;
    }
};

TEST_F(SMBDialogTest, OpensWithItsFieldsAndOffersNoMountOption)
{
    auto& dialog = open<SMBConnectionDialog>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to SMB Share"));
    EXPECT_EQ(dialog.contentSize(), QSize(450, 410));
    EXPECT_EQ(dialog.size(), QSize(450, closedHeight()));
    EXPECT_EQ(form().saveCredentialsCheckbox()->text(), QStringLiteral("Save to Keychain"));
    EXPECT_EQ(dialog.busyControls().size(), 6);
    EXPECT_EQ(dialog.guestCheckbox()->text(), QStringLiteral("Connect as Guest"));
    EXPECT_FALSE(dialog.guestCheckbox()->isChecked());
    expectNoMountOptions(dialog);
}

TEST_F(SMBDialogTest, TheThreeChecksComeInTheirOrderInRed)
{
    auto& dialog = open<SMBConnectionDialog>();
    const std::vector<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("Please enter a server address")},
        {[&] { dialog.serverField()->setText(QStringLiteral("//")); },
         QStringLiteral("Please enter a server address")},
        {[&] { dialog.serverField()->setText(QStringLiteral("nas")); },
         QStringLiteral("Please enter a share name")},
        {[&] { dialog.shareField()->setText(QStringLiteral("Shared")); },
         QStringLiteral("Please enter a username")},
    };
    for (const auto& [change, message] : steps) {
        change();
        QTest::mouseClick(form().connectButton(), Qt::LeftButton);
        EXPECT_EQ(status(), message);
        EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    }
    EXPECT_TRUE(m_gio.runs().isEmpty());
    EXPECT_TRUE(m_connected.empty());
    m_pauses.endAll();
    EXPECT_TRUE(status().isEmpty());
}

TEST_F(SMBDialogTest, GuestAccessEmptiesAndDisablesTheAccountFields)
{
    SMBConnectionDialog& dialog = fill();
    dialog.guestCheckbox()->click();
    for (QLineEdit* field : {dialog.domainField(), dialog.usernameField(), dialog.passwordField()}) {
        EXPECT_FALSE(field->isEnabled());
        EXPECT_TRUE(field->text().isEmpty());
    }
    dialog.guestCheckbox()->click();
    for (QLineEdit* field : {dialog.domainField(), dialog.usernameField(), dialog.passwordField()}) {
        EXPECT_TRUE(field->isEnabled());
        EXPECT_TRUE(field->text().isEmpty());
    }
}

TEST_F(SMBDialogTest, AConnectMountsThroughGioAndSavesTheRecordWithoutOptions)
{
    useKeychain();
    SMBConnectionDialog& dialog = fill();
    dialog.extrasView().groupField()->setEditText(QStringLiteral("Office"));
    int announced = 0;
    NotificationToken token = m_center.addObserver(ConnectionDialogServices::connectionsDidChange, nullptr,
                                                   [&](const Notification&) { ++announced; });
    QCoro::waitFor(dialog.connectToServer());

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    const QList<test::GioRun> runs = m_gio.runs();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("smb://CORP;ann@nas.local/Shared")}));
    EXPECT_EQ(runs[0].answers, (QStringList{"ann", "CORP", " S3cret smb "}));
    auto* smb = dynamic_cast<SMBProvider*>(m_connected[0].first.get());
    ASSERT_TRUE(smb);
    EXPECT_TRUE(smb->isConnected());
    const std::optional<StoredCredential>& record = m_connected[0].second;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("ann@nas.local/Shared"));
    EXPECT_FALSE(record->region);
    EXPECT_EQ(record->group, QStringLiteral("Office"));
    EXPECT_EQ(announced, 1);
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].privateKeyPath, QStringLiteral("CORP"));
    EXPECT_TRUE(test::SecretServicePeer::shared()
                    .labels(KeychainConnectionStore::serviceName)
                    .contains(record->idText()));
    smb->disconnect();
}

TEST_F(SMBDialogTest, ARefusedMountSaysWhyOnceAndKeepsTheForm)
{
    m_gio.setMountFailure(2, "gio: smb://ann@nas.local/Shared: Permission denied\n");
    SMBConnectionDialog& dialog = fill();
    QCoro::waitFor(dialog.connectToServer());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Connection failed: Mount failed: ")))
        << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("Permission denied"))) << status().toStdString();
    EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral(" smb://nas.local/ignored "));
    for (QWidget* control : dialog.busyControls())
        EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(m_connected.empty());
}

TEST_F(SMBDialogTest, AStoredEncryptionWordFailsWithItsOwnMessageInsteadOfMountingUnencrypted)
{
    useKeychain();
    offGuiThread([this] {
        m_store->saveSMBCredential(QStringLiteral("sealed"), QStringLiteral("nas.local"),
                                   QStringLiteral("Shared"), QStringLiteral("ann"), QStringLiteral("pw"),
                                   std::nullopt, QStringLiteral("sessionencrypt"));
    });
    auto& dialog = open<SMBConnectionDialog>();
    choose(QStringLiteral("sealed"));
    QCoro::waitFor(dialog.connectToServer());
    EXPECT_EQ(
        status(),
        QStringLiteral("Connection failed: Mount failed: SMB encryption cannot be requested through GVfs"));
    EXPECT_TRUE(m_gio.runs().isEmpty());
    EXPECT_TRUE(m_connected.empty());
}

TEST_F(SMBDialogTest, AGuestConnectsAnonymouslyAndKeepsItsAccountFieldsDisabledAfterwards)
{
    useKeychain();
    SMBConnectionDialog& dialog = fill();
    form().saveCredentialsCheckbox()->setChecked(false);
    dialog.guestCheckbox()->click();
    QCoro::Task<> connecting = dialog.connectToServer();
    for (QWidget* control : dialog.busyControls())
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(dialog.usernameField()->isEnabled());
    EXPECT_TRUE(form().cancelButton()->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Connecting..."));
    QCoro::waitFor(std::move(connecting));

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    EXPECT_FALSE(m_connected[0].second);
    ASSERT_FALSE(m_gio.runs().isEmpty());
    EXPECT_EQ(m_gio.runs()[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("-a"),
                           QStringLiteral("smb://guest@nas.local/Shared")}));
    EXPECT_TRUE(form().connectButton()->isEnabled());
    for (QLineEdit* field : {dialog.domainField(), dialog.usernameField(), dialog.passwordField()})
        EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(saved().isEmpty());
    m_connected[0].first->disconnect();
}

TEST_F(SMBDialogTest, ASavedShareKeepsItsOptionStringThroughAConnectAndItsSave)
{
    useKeychain();
    const QString options = QStringLiteral("soft,nodatacache,nomdatacache,nobrowse");
    offGuiThread([&] {
        m_store->saveSMBCredential(QStringLiteral("all"), QStringLiteral("nas.local"),
                                   QStringLiteral("Shared"), QStringLiteral("ann"), QStringLiteral("pw"),
                                   QStringLiteral("CORP"), options);
        m_store->saveSMBCredential(QStringLiteral("guest"), QStringLiteral("nas.local"),
                                   QStringLiteral("Public"), QStringLiteral("Guest"), std::nullopt,
                                   std::nullopt, std::nullopt);
    });
    auto& dialog = open<SMBConnectionDialog>();
    choose(QStringLiteral("guest"));
    EXPECT_TRUE(dialog.guestCheckbox()->isChecked());
    EXPECT_FALSE(dialog.usernameField()->isEnabled());
    EXPECT_TRUE(dialog.usernameField()->text().isEmpty());
    EXPECT_EQ(dialog.height(), closedHeight());

    choose(QStringLiteral("all"));
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral("nas.local"));
    EXPECT_EQ(dialog.shareField()->text(), QStringLiteral("Shared"));
    EXPECT_EQ(dialog.domainField()->text(), QStringLiteral("CORP"));
    EXPECT_EQ(dialog.passwordField()->text(), QStringLiteral("pw"));
    EXPECT_EQ(dialog.height(), closedHeight());
    EXPECT_TRUE(form().deleteButton()->isEnabled());
    QCoro::waitFor(dialog.connectToServer());

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    ASSERT_TRUE(m_connected[0].second);
    EXPECT_EQ(m_connected[0].second->region, options);
    for (const StoredCredential& record : saved()) {
        if (record.bucket == QStringLiteral("Shared"))
            EXPECT_EQ(record.region, options);
    }
    m_connected[0].first->disconnect();
}

TEST_F(SMBDialogTest, ClearingTheFormAfterASavedShareForgetsItsOptions)
{
    useKeychain();
    offGuiThread([this] {
        m_store->saveSMBCredential(QStringLiteral("all"), QStringLiteral("nas.local"),
                                   QStringLiteral("Shared"), QStringLiteral("ann"), QStringLiteral("pw"),
                                   std::nullopt, QStringLiteral("soft,nobrowse"));
    });
    auto& dialog = open<SMBConnectionDialog>();
    choose(QStringLiteral("all"));
    form().chooseEntry(0);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
    form().saveCredentialsCheckbox()->setChecked(true);
    dialog.serverField()->setText(QStringLiteral("nas.local"));
    dialog.shareField()->setText(QStringLiteral("Other"));
    dialog.usernameField()->setText(QStringLiteral("ann"));
    QCoro::waitFor(dialog.connectToServer());

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    ASSERT_TRUE(m_connected[0].second);
    EXPECT_FALSE(m_connected[0].second->region);
    m_connected[0].first->disconnect();
}

// --- NFS ---

class NFSDialogTest : public MountShareDialogTest
{
protected:
    NFSConnectionDialog& fill()
    {
        auto& dialog = open<NFSConnectionDialog>();
        dialog.serverField()->setText(QStringLiteral(" 10.0.0.5 "));
        dialog.exportPathField()->setText(QStringLiteral("\t/exports/data"));
        return dialog;
    }
};

TEST_F(NFSDialogTest, OpensWithItsControlsAndOffersNoVersionNorMountOption)
{
    auto& dialog = open<NFSConnectionDialog>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to NFS Export"));
    EXPECT_EQ(dialog.contentSize(), QSize(450, 340));
    EXPECT_EQ(dialog.height(), closedHeight());
    EXPECT_EQ(form().saveCredentialsCheckbox()->text(), QStringLiteral("Save to Favorites"));
    EXPECT_TRUE(form().saveCredentialsCheckbox()->isChecked());
    EXPECT_EQ(dialog.busyControls().size(), 6);
    EXPECT_EQ(dialog.readOnlyCheckbox()->text(), QStringLiteral("Mount read-only"));
    expectNoMountOptions(dialog);
}

TEST_F(NFSDialogTest, TheTwoChecksComeInTheirOrder)
{
    auto& dialog = open<NFSConnectionDialog>();
    const std::vector<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("Please enter a server address")},
        {[&] { dialog.serverField()->setText(QStringLiteral("nas")); },
         QStringLiteral("Please enter an export path")},
    };
    for (const auto& [change, message] : steps) {
        change();
        QTest::mouseClick(form().connectButton(), Qt::LeftButton);
        EXPECT_EQ(status(), message);
        EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    }
    EXPECT_TRUE(m_gio.runs().isEmpty());
}

TEST_F(NFSDialogTest, AConnectReachesGioWithTheExportAndSavesNoPasswordItem)
{
    useKeychain();
    NFSConnectionDialog& dialog = fill();
    QCoro::Task<> connecting = dialog.connectToServer();
    EXPECT_EQ(dialog.busyControls().size(), 6);
    for (QWidget* control : dialog.busyControls())
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(form().cancelButton()->isEnabled());
    EXPECT_FALSE(form().spinner()->isHidden());
    QCoro::waitFor(std::move(connecting));

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    const QList<test::GioRun> runs = m_gio.runs();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("nfs://10.0.0.5/exports/data")}));
    auto* nfs = dynamic_cast<NFSProvider*>(m_connected[0].first.get());
    ASSERT_TRUE(nfs);
    EXPECT_FALSE(nfs->config().nfsVersion);
    EXPECT_FALSE(nfs->config().readOnly);
    const std::optional<StoredCredential>& record = m_connected[0].second;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("10.0.0.5/exports/data"));
    EXPECT_FALSE(record->region);
    EXPECT_EQ(record->endpoint, QStringLiteral("rw,proto=tcp"));
    EXPECT_FALSE(test::SecretServicePeer::shared()
                     .labels(KeychainConnectionStore::serviceName)
                     .contains(record->idText()));
    nfs->disconnect();
}

TEST_F(NFSDialogTest, AReadOnlyConnectionMountsAndItsProviderRefusesChanges)
{
    NFSConnectionDialog& dialog = fill();
    form().saveCredentialsCheckbox()->setChecked(false);
    dialog.readOnlyCheckbox()->setChecked(true);
    QCoro::waitFor(dialog.connectToServer());

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    ASSERT_FALSE(m_gio.runs().isEmpty());
    EXPECT_EQ(m_gio.runs()[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("nfs://10.0.0.5/exports/data")}));
    TessalProvider& nfs = *m_connected[0].first;
    EXPECT_TRUE(nfs.isConnected());
    EXPECT_THROW(nfs.mkdir(QStringLiteral("/new"), false), TessalError);
    EXPECT_FALSE(QFileInfo::exists(m_gio.mountFolder() + QStringLiteral("/new")));
    nfs.disconnect();
}

TEST_F(NFSDialogTest, ASavedEntryFillsTheFormAsListedWithoutStampingIt)
{
    useKeychain();
    const StoredCredential stored = offGuiThread([this] {
        return m_store->saveNFSConfig(QStringLiteral("nas/e"), QStringLiteral("nas"), QStringLiteral("/e"), 3,
                                      true, false, true, QStringLiteral("udp"), 600, std::nullopt,
                                      QStringLiteral("resvport"));
    });
    auto& dialog = open<NFSConnectionDialog>();
    form().saveCredentialsCheckbox()->setChecked(false);
    m_clock.advance(std::chrono::hours(1));
    choose(QStringLiteral("nas/e"));
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral("nas"));
    EXPECT_EQ(dialog.exportPathField()->text(), QStringLiteral("/e"));
    EXPECT_TRUE(dialog.readOnlyCheckbox()->isChecked());
    EXPECT_TRUE(form().deleteButton()->isEnabled());
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].lastUsedAt, stored.lastUsedAt);

    form().chooseEntry(0);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_FALSE(dialog.readOnlyCheckbox()->isChecked());
    EXPECT_FALSE(form().saveCredentialsCheckbox()->isChecked());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
}

TEST_F(NFSDialogTest, ASavedEntryKeepsItsVersionAndOptionStringsThroughAConnectAndItsSave)
{
    useKeychain();
    const StoredCredential stored = offGuiThread([this] {
        return m_store->saveNFSConfig(QStringLiteral("nas/e"), QStringLiteral("nas"), QStringLiteral("/e"), 3,
                                      true, false, true, QStringLiteral("udp"), 600, std::nullopt,
                                      QStringLiteral("resvport"));
    });
    auto& dialog = open<NFSConnectionDialog>();
    choose(QStringLiteral("nas/e"));
    QCoro::waitFor(dialog.connectToServer());

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    auto* nfs = dynamic_cast<NFSProvider*>(m_connected[0].first.get());
    ASSERT_TRUE(nfs);
    EXPECT_EQ(nfs->config().nfsVersion, 3);
    EXPECT_EQ(nfs->config().timeout, 600);
    const QList<StoredCredential> records = saved();
    ASSERT_FALSE(records.isEmpty());
    for (const StoredCredential& record : records) {
        EXPECT_EQ(record.region, stored.region);
        EXPECT_EQ(record.endpoint, stored.endpoint);
    }
    nfs->disconnect();
}

}  // namespace

}  // namespace mountShareDialogsTest
