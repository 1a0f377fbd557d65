// The SMB and NFS dialogs offscreen: their frames and advanced blocks, the
// guest rules, a saved connection filling the form, and connects through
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

namespace {

template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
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
        services.notifications = &m_center;
        services.prompter = &m_prompter;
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

TEST_F(SMBDialogTest, OpensCollapsedAndTheBlockGrowsTheWindowBy130KeepingItsTop)
{
    auto& dialog = open<SMBConnectionDialog>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to SMB Share"));
    EXPECT_EQ(dialog.contentSize(), QSize(450, 410));
    EXPECT_EQ(dialog.size(), QSize(450, closedHeight()));
    EXPECT_EQ(form().saveCredentialsCheckbox()->text(), QStringLiteral("Save to Keychain"));
    EXPECT_EQ(dialog.busyControls().size(), 10);
    EXPECT_EQ(dialog.guestCheckbox()->text(), QStringLiteral("Connect as Guest"));
    EXPECT_FALSE(dialog.guestCheckbox()->isChecked());
    EXPECT_EQ(dialog.encryptionPopup()->count(), 3);
    EXPECT_EQ(dialog.encryptionPopup()->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dialog.additionalOptionsField()->placeholderText(), QStringLiteral("e.g., nobrowse,nostreams"));
    EXPECT_FALSE(dialog.advanced().isExpanded());
    EXPECT_FALSE(dialog.advanced().container()->isVisible());

    const int top = dialog.y();
    QTest::mouseClick(dialog.advanced().disclosureButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.advanced().isExpanded());
    EXPECT_TRUE(dialog.softMountCheckbox()->isVisible());
    EXPECT_EQ(dialog.height(), closedHeight() + 130);
    EXPECT_EQ(dialog.y(), top);
    QTest::mouseClick(dialog.advanced().disclosureButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.height(), closedHeight());
    EXPECT_EQ(dialog.y(), top);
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

TEST_F(SMBDialogTest, AConnectMountsThroughGioAndSavesTheRecordWithItsOptions)
{
    useKeychain();
    SMBConnectionDialog& dialog = fill();
    dialog.softMountCheckbox()->setChecked(true);
    dialog.additionalOptionsField()->setText(QStringLiteral("nobrowse, nostreams"));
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
    EXPECT_EQ(record->region, QStringLiteral("soft,nobrowse,nostreams"));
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

TEST_F(SMBDialogTest, AnEncryptionChoiceFailsWithItsOwnMessageInsteadOfMountingUnencrypted)
{
    SMBConnectionDialog& dialog = fill();
    dialog.encryptionPopup()->setCurrentIndex(1);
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
    EXPECT_TRUE(dialog.advanced().disclosureButton()->isEnabled());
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

TEST_F(SMBDialogTest, ASavedShareLoadsItsOptionsWithTheBlockOpenAtOnce)
{
    useKeychain();
    offGuiThread([this] {
        m_store->saveSMBCredential(QStringLiteral("all"), QStringLiteral("nas.local"),
                                   QStringLiteral("Shared"), QStringLiteral("ann"), QStringLiteral("pw"),
                                   QStringLiteral("CORP"),
                                   QStringLiteral("soft,nodatacache,nomdatacache,shareencrypt,nobrowse"));
        m_store->saveSMBCredential(QStringLiteral("guest"), QStringLiteral("nas.local"),
                                   QStringLiteral("Public"), QStringLiteral("Guest"), std::nullopt,
                                   std::nullopt, std::nullopt);
    });
    auto& dialog = open<SMBConnectionDialog>();
    choose(QStringLiteral("all"));
    EXPECT_EQ(dialog.serverField()->text(), QStringLiteral("nas.local"));
    EXPECT_EQ(dialog.shareField()->text(), QStringLiteral("Shared"));
    EXPECT_EQ(dialog.domainField()->text(), QStringLiteral("CORP"));
    EXPECT_EQ(dialog.passwordField()->text(), QStringLiteral("pw"));
    EXPECT_TRUE(dialog.softMountCheckbox()->isChecked());
    EXPECT_TRUE(dialog.disableCacheCheckbox()->isChecked());
    EXPECT_EQ(dialog.encryptionPopup()->currentText(), QStringLiteral("Share"));
    EXPECT_EQ(dialog.additionalOptionsField()->text(), QStringLiteral("nobrowse"));
    // No animation: the window has its full height as soon as the form is filled.
    EXPECT_TRUE(dialog.advanced().isExpanded());
    EXPECT_EQ(dialog.height(), closedHeight() + 130);
    EXPECT_TRUE(form().deleteButton()->isEnabled());

    choose(QStringLiteral("guest"));
    EXPECT_TRUE(dialog.guestCheckbox()->isChecked());
    EXPECT_FALSE(dialog.usernameField()->isEnabled());
    EXPECT_TRUE(dialog.usernameField()->text().isEmpty());
    EXPECT_FALSE(dialog.advanced().isExpanded());
    EXPECT_EQ(dialog.height(), closedHeight());

    choose(QStringLiteral("all"));
    form().chooseEntry(0);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_FALSE(dialog.softMountCheckbox()->isChecked());
    EXPECT_EQ(dialog.encryptionPopup()->currentIndex(), 0);
    EXPECT_FALSE(dialog.advanced().isExpanded());
    EXPECT_EQ(dialog.height(), closedHeight());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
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
        dialog.nfsVersionPopup()->setCurrentIndex(2);
        dialog.deadTimeoutField()->setText(QStringLiteral("30"));
        return dialog;
    }
};

TEST_F(NFSDialogTest, OpensWithItsControlsAndTheBlockReturnsTheWindowToItsSize)
{
    auto& dialog = open<NFSConnectionDialog>();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to NFS Export"));
    EXPECT_EQ(dialog.contentSize(), QSize(450, 340));
    EXPECT_EQ(form().saveCredentialsCheckbox()->text(), QStringLiteral("Save to Favorites"));
    EXPECT_TRUE(form().saveCredentialsCheckbox()->isChecked());
    EXPECT_EQ(dialog.busyControls().size(), 13);
    EXPECT_EQ(dialog.nfsVersionPopup()->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(dialog.protocolPopup()->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(dialog.timeoutField()->placeholderText(), QStringLiteral("default"));
    EXPECT_EQ(dialog.readOnlyCheckbox()->text(), QStringLiteral("Mount read-only"));

    const QRect first = dialog.geometry();
    EXPECT_EQ(first.height(), closedHeight());
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(dialog.advanced().disclosureButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.height(), closedHeight() + 170);
        EXPECT_EQ(dialog.geometry().y(), first.y());
        EXPECT_TRUE(dialog.timeoutField()->isVisible());
        QTest::mouseClick(dialog.advanced().disclosureButton(), Qt::LeftButton);
    }
    EXPECT_EQ(dialog.geometry(), first);
}

TEST_F(NFSDialogTest, TheFourChecksComeInTheirOrder)
{
    auto& dialog = open<NFSConnectionDialog>();
    const std::vector<std::pair<std::function<void()>, QString>> steps{
        {[] {}, QStringLiteral("Please enter a server address")},
        {[&] { dialog.serverField()->setText(QStringLiteral("nas")); },
         QStringLiteral("Please enter an export path")},
        {[&] {
             dialog.exportPathField()->setText(QStringLiteral("/e"));
             dialog.timeoutField()->setText(QStringLiteral("12a"));
             dialog.deadTimeoutField()->setText(QStringLiteral("x"));
         },
         QStringLiteral("Timeout must be a valid number")},
        {[&] { dialog.timeoutField()->setText(QStringLiteral("-5")); },
         QStringLiteral("Dead timeout must be a valid number")},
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
    EXPECT_EQ(dialog.busyControls().size(), 13);
    for (QWidget* control : dialog.busyControls())
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(form().cancelButton()->isEnabled());
    EXPECT_TRUE(dialog.advanced().disclosureButton()->isEnabled());
    EXPECT_FALSE(form().spinner()->isHidden());
    QCoro::waitFor(std::move(connecting));

    ASSERT_EQ(m_connected.size(), 1u) << status().toStdString();
    const QList<test::GioRun> runs = m_gio.runs();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs[0].arguments,
              (QStringList{QStringLiteral("mount"), QStringLiteral("nfs://10.0.0.5/exports/data")}));
    auto* nfs = dynamic_cast<NFSProvider*>(m_connected[0].first.get());
    ASSERT_TRUE(nfs);
    EXPECT_EQ(nfs->config().nfsVersion, 4);
    EXPECT_EQ(nfs->config().deadTimeout, 30);
    const std::optional<StoredCredential>& record = m_connected[0].second;
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("10.0.0.5/exports/data"));
    EXPECT_EQ(record->region, QStringLiteral("4"));
    EXPECT_EQ(record->endpoint, QStringLiteral("rw,proto=tcp,deadtimeout=30"));
    EXPECT_FALSE(test::SecretServicePeer::shared()
                     .labels(KeychainConnectionStore::serviceName)
                     .contains(record->idText()));
    nfs->disconnect();
}

TEST_F(NFSDialogTest, AReadOnlyMountFailsWithItsOwnMessage)
{
    NFSConnectionDialog& dialog = fill();
    dialog.readOnlyCheckbox()->setChecked(true);
    QCoro::waitFor(dialog.connectToServer());
    EXPECT_EQ(status(),
              QStringLiteral(
                  "Connection failed: Mount failed: a read-only mount cannot be requested through GVfs"));
    EXPECT_TRUE(m_gio.runs().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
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
    EXPECT_EQ(dialog.nfsVersionPopup()->currentText(), QStringLiteral("NFSv3"));
    EXPECT_TRUE(dialog.readOnlyCheckbox()->isChecked());
    EXPECT_TRUE(dialog.interruptibleCheckbox()->isChecked());
    EXPECT_EQ(dialog.protocolPopup()->currentText(), QStringLiteral("UDP"));
    EXPECT_EQ(dialog.timeoutField()->text(), QStringLiteral("600"));
    EXPECT_EQ(dialog.additionalOptionsField()->text(), QStringLiteral("resvport"));
    EXPECT_TRUE(form().deleteButton()->isEnabled());
    // The block opens only by its triangle.
    EXPECT_FALSE(dialog.advanced().isExpanded());
    ASSERT_EQ(saved().size(), 1);
    EXPECT_EQ(saved()[0].lastUsedAt, stored.lastUsedAt);

    QTest::mouseClick(dialog.advanced().disclosureButton(), Qt::LeftButton);
    form().chooseEntry(0);
    EXPECT_TRUE(dialog.serverField()->text().isEmpty());
    EXPECT_EQ(dialog.nfsVersionPopup()->currentIndex(), 0);
    EXPECT_FALSE(dialog.readOnlyCheckbox()->isChecked());
    EXPECT_TRUE(dialog.timeoutField()->text().isEmpty());
    EXPECT_FALSE(form().saveCredentialsCheckbox()->isChecked());
    EXPECT_TRUE(dialog.advanced().isExpanded());
    EXPECT_FALSE(form().deleteButton()->isEnabled());
}

}  // namespace
