/*
 * Drives the SFTP connection dialog by itself, with no main window, through its fields, buttons,
 * shortcuts and coroutines. The base fixture builds the dialog on first use from services that
 * point at temporary files, a scripted prompter and manually ended pauses, so whatever the dialog
 * should find at start must be prepared before that first use. One group of tests runs without a
 * credential store and covers validation, refused connections, layout and hosts from an ssh
 * configuration. The other switches the store on, fills a private secret service and checks
 * loading, deleting and resetting saved connections.
 */
#include "Quillmast/ui/connect/SFTPConnectionDialog.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/ui/connect/ConnectionDialogForm.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "Quillmast/ui/theme/SystemColors.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/ManualPauses.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

namespace sftpConnectionDialogTest {

namespace {

// Runs the work on a new thread and blocks until its result is there, so callers may capture
// locals by reference. The calling thread handles no events meanwhile, so the work must not wait
// for the GUI thread. An exception in the work is rethrown here.
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

class SFTPConnectionDialogTest : public ::testing::Test
{
protected:
    // Done in the destructor so that it follows the TearDown of a derived fixture too. The dialog
    // goes before the pool is drained, and both happen while the members that the services point
    // to still exist.
    ~SFTPConnectionDialogTest() override
    {
        m_dialog.reset();
        ioPool()->waitForDone();
    }

    // Builds a new set of services per call and reads m_useStore at that moment, so the flag has
    // to be set before the first dialog() call. A test can also call this to open a second dialog
    // with the same surroundings.
    ConnectionDialogServices services()
    {
        ConnectionDialogServices services;
        services.connections = m_useStore ? &m_store : nullptr;
        services.context = &m_context;
        services.pause = m_pauses.pause();
        services.sshConfigPath = m_configPath;
        // ssh reads the account's own ~/.ssh, whatever HOME says: give it ours.
        services.makeSFTPProvider = [this](const SFTPConnectionConfig& config) {
            SSHTools tools;
            // These options come first on the ssh command line. -F replaces the user's
            // configuration, the known hosts file keeps accepted host keys inside the temporary
            // directory, and the timeout limits an unanswered connection attempt to five seconds.
            tools.leadingOptions
                = {QStringLiteral("-F"),
                   m_dir.file(QStringLiteral("client_config")),
                   QStringLiteral("-o"),
                   QStringLiteral("UserKnownHostsFile=") + m_dir(QStringLiteral("known_hosts")),
                   QStringLiteral("-o"),
                   QStringLiteral("ConnectTimeout=5")};
            return std::make_shared<SFTPProvider>(config, QStringLiteral("~"), tools, &m_defaults);
        };
        return services;
    }

    // Creates the dialog on the first call and returns the same one afterwards. Saved connections
    // are loaded before it returns, so records stored or an ssh configuration written later do not
    // belong to that first load. The window is made active because the focus checks ask the
    // application for its focus widget, which exists in an active window.
    SFTPConnectionDialog& dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<SFTPConnectionDialog>(services());
            m_dialog->show();
            QApplication::setActiveWindow(m_dialog.get());
            QCoro::waitFor(m_dialog->reloadSavedConnections());
        }
        return *m_dialog;
    }

    // Goes through dialog(), so asking for the status also creates the dialog if there is none
    // yet.
    QString status() { return dialog().form().statusLabel()->text(); }
    QColor statusColor() { return dialog().form().statusLabel()->palette().color(QPalette::WindowText); }

    // Declaration order matters from here on: the directory comes before the defaults stored in
    // it, and the defaults and the clock before the store that is constructed from them.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
    // Off by default, which hands the dialog a null store, so these tests need no secret service.
    bool m_useStore = false;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .notifications = &m_center};
    test::ManualPauses m_pauses;
    QString m_configPath = m_dir(QStringLiteral("ssh_config"));
    // Last on purpose, as it uses nearly everything declared above it.
    std::unique_ptr<SFTPConnectionDialog> m_dialog;
};

// The baseline for the other tests: both ports start at 22, saving is switched on, and there is
// nothing to delete while no saved connection is chosen.
TEST_F(SFTPConnectionDialogTest, AFreshDialogOffersANewConnection)
{
    SFTPConnectionDialog& fresh = dialog();
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Connect to SFTP Server"));
    EXPECT_EQ(fresh.form().savedConnectionsPopup()->currentText(), QStringLiteral("New Connection"));
    EXPECT_EQ(fresh.portField()->text(), QStringLiteral("22"));
    EXPECT_EQ(fresh.jumpPortField()->text(), QStringLiteral("22"));
    EXPECT_TRUE(fresh.form().saveCredentialsCheckbox()->isChecked());
    EXPECT_FALSE(fresh.form().deleteButton()->isEnabled());
    EXPECT_FALSE(fresh.isJumpHostExpanded());
    EXPECT_FALSE(fresh.jumpHostField()->isVisible());
    EXPECT_TRUE(status().isEmpty());
}

// One row of the validation table. The name becomes the suffix of the test's name, so it must be
// unique and alphanumeric, and the flag picks the Test button when true and the Connect button
// when false.
struct MissingCase
{
    const char* name;
    const char* host;
    const char* user;
    bool test;
    const char* status;
};

class SFTPDialogValidationTest : public SFTPConnectionDialogTest,
                                 public ::testing::WithParamInterface<MissingCase>
{
};

// Clicks one button with a field missing and then plays the clearing pause by hand, so that the
// three seconds pass without real waiting.
TEST_P(SFTPDialogValidationTest, SaysWhatIsMissingInRedAndClearsAfterThreeSeconds)
{
    dialog().hostField()->setText(QString::fromUtf8(GetParam().host));
    dialog().usernameField()->setText(QString::fromUtf8(GetParam().user));
    QPushButton* button = GetParam().test ? dialog().form().testButton() : dialog().form().connectButton();
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(status(), QString::fromUtf8(GetParam().status));
    EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    // A rejected form must not leave the button disabled, or the user could not try again after
    // filling in the field.
    EXPECT_TRUE(button->isEnabled());
    // Comparing the whole list proves that exactly one pause was started. Ending it resumes the
    // waiting code, which empties the text and restores the neutral colour.
    ASSERT_EQ(m_pauses.pending(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(statusColor(), systemColor(SystemColor::secondaryLabel));
}

// The second row has a single blank as host, which pins down that a host of spaces counts as
// missing.
INSTANTIATE_TEST_SUITE_P(
    Fields, SFTPDialogValidationTest,
    ::testing::Values(MissingCase{"TestWithoutHost", "", "ann", true, "Please enter a host"},
                      MissingCase{"ConnectWithoutHost", " ", "ann", false, "Please enter a host"},
                      MissingCase{"ConnectWithoutUser", "box", "", false, "Please enter a username"}),
    [](const auto& info) { return std::string(info.param.name); });

// The clearing is not tied to the message that started it. The first click, with both fields
// empty, starts pause one; the second click shows the username message and starts pause two.
// Ending pause one alone already empties the label, while pause two is still pending.
TEST_F(SFTPConnectionDialogTest, AnEarlierClearingAlsoClearsALaterMessage)
{
    QTest::mouseClick(dialog().form().connectButton(), Qt::LeftButton);
    dialog().hostField()->setText(QStringLiteral("box"));
    QTest::mouseClick(dialog().form().connectButton(), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("Please enter a username"));
    ASSERT_EQ(m_pauses.pendingCount(), 2);
    m_pauses.endOldest();
    EXPECT_TRUE(status().isEmpty());
}

// Relies on nothing listening at port 1 of the local machine, so the connection is refused without
// a server being set up.
TEST_F(SFTPConnectionDialogTest, AServerThatRefusesFailsTheTestAndLeavesTheDialogUsable)
{
    dialog().hostField()->setText(QStringLiteral("127.0.0.1"));
    dialog().portField()->setText(QStringLiteral("1"));
    dialog().usernameField()->setText(QStringLiteral("nobody"));
    int connects = 0;
    // Counts how often the dialog reports a finished connection, which must stay at zero after
    // both the test and the failed connect.
    dialog().setOnConnect([&](auto, auto) { ++connects; });

    // Testing and connecting meet the same refusal, but the test puts "Test failed: " in front, so
    // the two prefixes tell which action ran.
    QCoro::waitFor(dialog().testConnection());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Test failed: Connection failed: ")))
        << status().toStdString();
    EXPECT_EQ(statusColor(), systemColor(SystemColor::systemRed));
    EXPECT_FALSE(dialog().form().spinner()->isVisible());

    QCoro::waitFor(dialog().connectToServer());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Connection failed: "))) << status().toStdString();
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_TRUE(dialog().hostField()->isEnabled());
    EXPECT_TRUE(dialog().form().connectButton()->isEnabled());
    EXPECT_EQ(connects, 0);
}

// With a starting height h, the first expansion gives at least h + jumpHostHeight. Repeating it
// must add nothing, and the click on the disclosure must return to exactly h; growing twice but
// shrinking once would leave the window too tall.
TEST_F(SFTPConnectionDialogTest, OpeningTheJumpHostRowsTwiceGrowsTheWindowOnce)
{
    const int height = dialog().height();
    dialog().setJumpHostExpanded(true);
    const int expanded = dialog().height();
    EXPECT_GE(expanded, height + SFTPConnectionDialog::jumpHostHeight);
    dialog().setJumpHostExpanded(true);
    EXPECT_EQ(dialog().height(), expanded);
    EXPECT_TRUE(dialog().jumpHostField()->isVisible());
    QTest::mouseClick(dialog().jumpHostDisclosure(), Qt::LeftButton);
    EXPECT_FALSE(dialog().isJumpHostExpanded());
    EXPECT_EQ(dialog().height(), height);
}

TEST_F(SFTPConnectionDialogTest, AConfigurationHostFillsTheFormAndIsNotSavedByDefault)
{
    // Must be written before the first dialog() call, since that call does the loading.
    m_dir.file(QStringLiteral("ssh_config"),
               "Host web\n  HostName web.example\n  Port 2200\n  IdentityFile ~/.ssh/web\n"
               "Host db\n  ProxyJump bastion\n  User dba\n");
    QComboBox* popup = dialog().form().savedConnectionsPopup();
    // Row 0 is "New Connection" and row 3 the heading, so the hosts sit at 4 and 5 in the order of
    // the file. A label shows the HostName when the block has one and mentions the jump host when
    // there is a ProxyJump.
    ASSERT_EQ(popup->count(), 6);
    EXPECT_EQ(popup->itemText(3), QStringLiteral("From ~/.ssh/config"));
    EXPECT_EQ(popup->itemText(4), QStringLiteral("web  (web.example)"));
    EXPECT_EQ(popup->itemText(5), QStringLiteral("db  via jump host"));

    // Opened by hand first, so that the later check shows the choice of "web", which has no jump
    // host, closing the rows again.
    dialog().setJumpHostExpanded(true);
    QCoro::waitFor(dialog().savedConnectionSelected(4));
    // The field takes the alias and not web.example, because ssh applies a Host block to the name
    // it is given on the command line.
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("web"));
    EXPECT_EQ(dialog().nicknameField()->text(), QStringLiteral("web"));
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("2200"));
    EXPECT_EQ(dialog().privateKeyField()->text(), QStringLiteral("~/.ssh/web"));
    // The block for "web" names no user, yet the field is still filled in.
    EXPECT_FALSE(dialog().usernameField()->text().isEmpty());
    EXPECT_FALSE(dialog().form().saveCredentialsCheckbox()->isChecked());
    EXPECT_FALSE(dialog().isJumpHostExpanded());

    QCoro::waitFor(dialog().savedConnectionSelected(5));
    EXPECT_EQ(dialog().usernameField()->text(), QStringLiteral("dba"));
    // The second block has no Port, so the field must fall back from the 2200 of the previous
    // choice to 22. Its ProxyJump is not copied to the jump host field either.
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("22"));
    EXPECT_TRUE(dialog().jumpHostField()->text().isEmpty());
}

// With a user name given, the password is the next thing to type; without one, the focus goes to
// the user name.
TEST_F(SFTPConnectionDialogTest, PrefillPutsTheFocusWhereTypingContinues)
{
    dialog().prefill(QStringLiteral("box"), 2222, QStringLiteral("ann"), QStringLiteral("/srv"));
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("2222"));
    EXPECT_EQ(dialog().initialPathField()->text(), QStringLiteral("/srv"));
    EXPECT_EQ(QApplication::focusWidget(), dialog().passwordField());

    // A second dialog starts with untouched fields, and it has to become the active window before
    // the application reports one of its fields as focused.
    SFTPConnectionDialog other(services());
    other.show();
    QApplication::setActiveWindow(&other);
    other.prefill(QStringLiteral("box"), 22, std::nullopt, std::nullopt);
    EXPECT_EQ(QApplication::focusWidget(), other.usernameField());
    EXPECT_TRUE(other.initialPathField()->text().isEmpty());
}

TEST_F(SFTPConnectionDialogTest, PastedLineBreaksNeverReachAField)
{
    dialog().hostField()->setText(QStringLiteral("box.example\n"));
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("box.example"));
    // Both characters of the line break are dropped and no blank takes their place, hence
    // "firstsecond".
    dialog().extrasView().noteField()->setText(QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(dialog().extrasView().noteField()->text(), QStringLiteral("firstsecond"));
}

// --- saved connections ---

class SFTPDialogSavedTest : public SFTPConnectionDialogTest
{
protected:
    // Clears the store beforehand as well, because the secret service is shared and a run that was
    // cut short may have left records. The flag is set here since the dialog is not created before
    // a test asks for it.
    void SetUp() override
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_useStore = true;
    }

    void TearDown() override
    {
        test::SecretServicePeer::shared().clearItems(KeychainConnectionStore::serviceName);
    }

    // Saves a record for the user ann, whose password is derived from the host: "two" gets
    // "pw-two". A jump port of 2200 is stored just when a jump host is given.
    StoredCredential save(const QString& host, const std::optional<QString>& jumpHost = {})
    {
        // Moves the clock so that successive records get different times; with equal times the
        // newest-first order of the popup would have nothing to go by.
        m_clock.advance(std::chrono::seconds(1));
        return offGuiThread([&] {
            return m_store.saveSFTPCredential(QStringLiteral("ann@") + host, host, 22, QStringLiteral("ann"),
                                              QStringLiteral("pw-") + host, std::nullopt, std::nullopt,
                                              jumpHost, jumpHost ? std::optional<qint64>(2200) : std::nullopt,
                                              std::nullopt, std::nullopt, QStringLiteral("/srv"));
        });
    }

    // Sends the key to the host field and not to the dialog itself, as the shortcut has to work
    // while the user is in a field.
    void pressCtrl(int key, Qt::KeyboardModifiers extra = Qt::NoModifier)
    {
        QTest::keyClick(dialog().hostField(), Qt::Key(key), Qt::ControlModifier | extra);
    }
};

// The records appear as three, two, one from row 2 on, so Ctrl+2 means row 3, the digit plus one,
// and loads "two".
TEST_F(SFTPDialogSavedTest, CtrlDigitLoadsThatSavedConnectionWithItsPassword)
{
    save(QStringLiteral("one"));
    save(QStringLiteral("two"), QStringLiteral("bastion"));
    save(QStringLiteral("three"));
    QComboBox* popup = dialog().form().savedConnectionsPopup();
    // Newest first.
    EXPECT_EQ(popup->itemText(2), QStringLiteral("ann@three (ann@three:22)   Ctrl+1"));
    EXPECT_EQ(popup->itemText(3), QStringLiteral("ann@two (ann@two:22 via bastion)   Ctrl+2"));

    // The spy is attached before the key press. Loading finishes later through the event loop, and
    // wait() succeeds when the signal arrives while it waits.
    QSignalSpy loaded(&dialog(), &SFTPConnectionDialog::savedConnectionLoaded);
    const int height = dialog().height();
    pressCtrl(Qt::Key_2);
    ASSERT_TRUE(loaded.wait());
    EXPECT_EQ(popup->currentIndex(), 3);
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("two"));
    EXPECT_EQ(dialog().passwordField()->text(), QStringLiteral("pw-two"));
    EXPECT_EQ(dialog().initialPathField()->text(), QStringLiteral("/srv"));
    EXPECT_EQ(dialog().jumpHostField()->text(), QStringLiteral("bastion"));
    EXPECT_EQ(dialog().jumpPortField()->text(), QStringLiteral("2200"));
    EXPECT_TRUE(dialog().isJumpHostExpanded());
    EXPECT_GE(dialog().height(), height + SFTPConnectionDialog::jumpHostHeight);
    EXPECT_TRUE(dialog().form().deleteButton()->isEnabled());
    EXPECT_TRUE(dialog().selectedCredentialId().has_value());
}

// Three records give the digits 1 to 3 a meaning, so 4 lies just past the end. Shift or Alt
// together with Ctrl+2 is another shortcut and must leave the popup at row 0.
TEST_F(SFTPDialogSavedTest, KeysThatPickNothingArePassedOn)
{
    for (const char* host : {"one", "two", "three"})
        save(QString::fromUtf8(host));
    dialog();
    pressCtrl(Qt::Key_4);
    pressCtrl(Qt::Key_2, Qt::ShiftModifier);
    pressCtrl(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(dialog().form().savedConnectionsPopup()->currentIndex(), 0);
    // Numbers count the saved connections from one and are not popup rows; the result tells
    // whether there was one to pick.
    EXPECT_FALSE(dialog().form().selectSavedConnection(4));
    EXPECT_TRUE(dialog().form().selectSavedConnection(1));
}

TEST_F(SFTPDialogSavedTest, DeletingAsksFirstAndCancelKeepsTheConnection)
{
    save(QStringLiteral("box"));
    QCoro::waitFor(dialog().savedConnectionSelected(2));
    ASSERT_TRUE(dialog().selectedCredentialId());

    // Button 1 is "Cancel" and button 0, used further down, is "Delete".
    m_prompter.expect(QStringLiteral("Delete Saved Connection?"), AlertAnswer::button(1));
    QCoro::waitFor(dialog().deleteSelectedConnection());
    EXPECT_EQ(m_prompter.asked()[0].informativeText,
              QStringLiteral("This will remove the saved credentials from your Keychain."));
    EXPECT_EQ(m_prompter.asked()[0].buttonTitles(), (QStringList{"Delete", "Cancel"}));
    // Asks the store and not the popup, so the check covers what is really kept.
    EXPECT_EQ(offGuiThread([this] { return m_store.loadAllCredentials(); }).size(), 1);

    m_prompter.expect(QStringLiteral("Delete Saved Connection?"), AlertAnswer::button(0));
    QCoro::waitFor(dialog().deleteSelectedConnection());
    EXPECT_TRUE(offGuiThread([this] { return m_store.loadAllCredentials(); }).isEmpty());
    // "New Connection" and the separator after it.
    EXPECT_EQ(dialog().form().savedConnectionsPopup()->count(), 2);
    EXPECT_TRUE(dialog().hostField()->text().isEmpty());
    EXPECT_FALSE(dialog().form().deleteButton()->isEnabled());
    EXPECT_FALSE(dialog().selectedCredentialId());
}

TEST_F(SFTPDialogSavedTest, NewConnectionClearsWhatASavedOneFilledIn)
{
    save(QStringLiteral("box"), QStringLiteral("bastion"));
    QCoro::waitFor(dialog().savedConnectionSelected(2));
    // Unticked first, because a box that was still ticked could not show that choosing "New
    // Connection" resets it.
    dialog().form().saveCredentialsCheckbox()->setChecked(false);
    // The checks follow without waiting, so the reset has to happen within this call.
    dialog().form().chooseEntry(0);
    EXPECT_TRUE(dialog().hostField()->text().isEmpty());
    EXPECT_EQ(dialog().jumpPortField()->text(), QStringLiteral("22"));
    EXPECT_FALSE(dialog().isJumpHostExpanded());
    EXPECT_FALSE(dialog().selectedCredentialId());
    EXPECT_TRUE(dialog().form().saveCredentialsCheckbox()->isChecked());
}

}  // namespace

}  // namespace sftpConnectionDialogTest
