/*
 * Drives the FTP connection dialog on its own, from an empty form through validation, failed
 * attempts and saved connections. A lazily built dialog gets its services from the fixture: a
 * factory that records the configuration of each attempt, a prompter that answers alerts from a
 * script, and, on request, a credential store. The dialog's coroutines are run to their end with
 * QCoro::waitFor, so results can be checked on the next line. A test that needs the store must
 * call useKeychain before it first touches the dialog, because the services are handed over once,
 * at construction.
 */
#include "Quillmast/ui/connect/FTPConnectionDialog.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/platform/Keychain.h"
#include "Quillmast/ui/connect/ConnectionExtrasView.h"
#include "TessalCore/ftp/FTPFilenameEncoding.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/IoPool.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/pane/PaneFixture.h"
#include "tests/support/SecretServicePeer.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <future>

namespace {

// Runs work on a new thread and returns its result, or rethrows its exception. The caller is
// blocked in get() meanwhile, so work must not depend on the caller's event loop.
template <typename F> auto offGuiThread(F work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

// Nothing listens on port 1 of this machine: a connection there fails at once.
constexpr int kRefusingPort = 1;

class FTPConnectionDialogTest : public ::testing::Test
{
protected:
    ~FTPConnectionDialogTest() override
    {
        // The dialog holds pointers to the store and the context, so it goes before them. Pool
        // jobs are then waited for while the fixture's members still exist.
        m_dialog.reset();
        ioPool()->waitForDone();
    }

    ConnectionDialogServices services()
    {
        ConnectionDialogServices services;
        // Without a store the dialog gets a null pointer, which lets tests that save nothing run
        // without the secret service.
        services.connections = m_useStore ? &m_store : nullptr;
        services.context = &m_context;
        services.makeFTPProvider = [this](const FTPConnectionConfig& config) {
            // Recorded before the provider is built, so the list's size is the number of attempts
            // that got past validation.
            m_configs.append(config);
            return std::make_shared<FTPProvider>(config, QStringLiteral("/"), FTPCurlTools{}, &m_defaults);
        };
        return services;
    }

    // Builds the dialog on first use and returns the same one afterwards. Anything that shapes its
    // services has to be set up before that first call.
    FTPConnectionDialog& dialog()
    {
        if (!m_dialog) {
            m_dialog = std::make_unique<FTPConnectionDialog>(services());
            m_dialog->show();
            // A widget reports focus only inside the active window, so the hasFocus checks depend
            // on this.
            QApplication::setActiveWindow(m_dialog.get());
            // Waits for the first load, so a late reload can't change the popup while a test is
            // using it.
            QCoro::waitFor(m_dialog->reloadSavedConnections());
        }
        return *m_dialog;
    }

    // Fills in a valid form whose attempt passes validation and then fails on this machine,
    // without an outside server.
    void fillRefusingServer()
    {
        dialog().hostField()->setText(QStringLiteral("127.0.0.1"));
        dialog().portField()->setText(QString::number(kRefusingPort));
        dialog().usernameField()->setText(QStringLiteral("ann"));
    }

    // Switches the credential store on for a dialog that is still to be built. If the peer isn't
    // running, the ASSERT leaves this helper early and the store stays off.
    void useKeychain()
    {
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        // Records left by an earlier test would upset the counts, so the service starts empty.
        peer.clearItems(KeychainConnectionStore::serviceName);
        m_useStore = true;
    }

    // Reads the store directly instead of through the dialog, so it shows what was really written.
    QList<StoredCredential> saved()
    {
        return offGuiThread([this] { return m_store.loadAllCredentials(); });
    }

    test::ScopedHome m_home;
    // The order of these members matters: the defaults live in this directory, the store uses the
    // defaults and the clock, and the context points at the prompter, defaults and notifications.
    // The dialog, which uses them all, comes last.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    ManualClock m_clock;
    KeychainConnectionStore m_store{Keychain::shared(), m_defaults, m_clock};
    bool m_useStore = false;
    test::ScriptedPrompter m_prompter;
    WindowContext m_context{.prompter = &m_prompter, .defaults = &m_defaults, .notifications = &m_center};
    QList<FTPConnectionConfig> m_configs;
    std::unique_ptr<FTPConnectionDialog> m_dialog;
};

TEST_F(FTPConnectionDialogTest, AFreshDialogOffersANewConnectionOnPort21InUTF8)
{
    FTPConnectionDialog& fresh = dialog();
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Connect to FTP Server"));
    EXPECT_EQ(fresh.savedConnectionsPopup()->currentText(), QStringLiteral("New Connection..."));
    EXPECT_EQ(fresh.portField()->text(), QStringLiteral("21"));
    EXPECT_EQ(fresh.encodingPopup()->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(fresh.encodingPopup()->count(), 8);
    // The item's data is the encoding's key, not its visible label. The validation tests rely on
    // index 4 being this non-default encoding.
    EXPECT_EQ(fresh.encodingPopup()->itemData(4).toString(), QStringLiteral("shiftJIS"));
    for (QCheckBox* box :
         {fresh.anonymousCheckbox(), fresh.useTLSCheckbox(), fresh.saveCredentialsCheckbox()})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    EXPECT_EQ(fresh.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(fresh.connectButton()->isDefault());
}

TEST_F(FTPConnectionDialogTest, AnonymousLoginGreysOutTheLoginAndUntickingGivesItBack)
{
    // Typed first, so that the later check for an empty field proves it was cleared.
    dialog().passwordField()->setText(QStringLiteral("secret"));
    // click() acts as a user would and also emits clicked, which setChecked() doesn't.
    dialog().anonymousCheckbox()->click();
    EXPECT_TRUE(dialog().anonymousCheckbox()->isChecked());
    EXPECT_EQ(dialog().usernameField()->text(), QStringLiteral("anonymous"));
    EXPECT_TRUE(dialog().passwordField()->text().isEmpty());
    EXPECT_FALSE(dialog().usernameField()->isEnabled());
    EXPECT_FALSE(dialog().passwordField()->isEnabled());

    dialog().anonymousCheckbox()->click();
    // The name "anonymous" must not stay behind as if the user had typed it.
    EXPECT_TRUE(dialog().usernameField()->text().isEmpty());
    EXPECT_TRUE(dialog().usernameField()->isEnabled());
    EXPECT_TRUE(dialog().passwordField()->isEnabled());
}

// One bad form: exactly one of host and port is wrong, and the flag tells which of them must take
// the focus.
struct RejectCase
{
    const char* name;
    const char* host;
    const char* port;
    bool hostIsRejected;
};

class FTPDialogValidationTest : public FTPConnectionDialogTest,
                                public ::testing::WithParamInterface<RejectCase>
{
};

TEST_P(FTPDialogValidationTest, ARejectedFieldTakesTheFocusAndNothingIsTriedOrRecorded)
{
    // With the store on, the later check that nothing was saved means something. The changed
    // encoding and the ticked box below likewise give the dialog something it could wrongly
    // record.
    useKeychain();
    dialog().hostField()->setText(QString::fromUtf8(GetParam().host));
    dialog().portField()->setText(QString::fromUtf8(GetParam().port));
    dialog().encodingPopup()->setCurrentIndex(4);
    dialog().saveCredentialsCheckbox()->setChecked(true);

    QCoro::waitFor(dialog().connectAction());

    QLineEdit* rejected = GetParam().hostIsRejected ? dialog().hostField() : dialog().portField();
    EXPECT_TRUE(rejected->hasFocus());
    // The bad port is selected whole, so typing replaces it. The selection may settle after the
    // action ends, hence the wait.
    if (!GetParam().hostIsRejected)
        EXPECT_TRUE(QTest::qWaitFor([&] { return rejected->selectedText() == rejected->text(); }, 5000));
    // An empty list shows that no provider was even created; the rejection happens before any
    // attempt.
    EXPECT_TRUE(m_configs.isEmpty());
    EXPECT_TRUE(m_prompter.asked().isEmpty());
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(m_defaults.value(FTPFilenameEncodings::defaultsKey).toMap().isEmpty());
    EXPECT_TRUE(dialog().isVisible());
}

// Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside. "21a" must be refused
// as a whole and not read as 21, and a host of spaces counts as empty.
INSTANTIATE_TEST_SUITE_P(Fields, FTPDialogValidationTest,
                         ::testing::Values(RejectCase{"EmptyHost", "", "21", true},
                                           RejectCase{"BlankHost", "   ", "21", true},
                                           RejectCase{"PortZero", "ftp.example", "0", false},
                                           RejectCase{"PortTooLarge", "ftp.example", "65536", false},
                                           RejectCase{"PortWithLetters", "ftp.example", "21a", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FTPConnectionDialogTest, AFailedConnectionIsAnAlertAndTheEncodingStaysRecorded)
{
    fillRefusingServer();
    // The leading space is part of the password and must reach the configuration untrimmed.
    dialog().passwordField()->setText(QStringLiteral(" spaced"));
    dialog().encodingPopup()->setCurrentIndex(
        dialog().encodingPopup()->findText(QStringLiteral("Shift_JIS")));
    int connects = 0;
    // Both arguments are ignored; the counter just proves that a failure never reports a
    // connection.
    dialog().setOnConnect([&](auto, auto) { ++connects; });
    // Has to be queued before the attempt, since the alert is answered while waitFor is still
    // running.
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    QCoro::waitFor(dialog().connectAction());

    ASSERT_EQ(m_prompter.asked().size(), 1);
    EXPECT_FALSE(m_prompter.asked()[0].informativeText.isEmpty());
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("127.0.0.1"));
    ASSERT_EQ(m_configs.size(), 1);
    EXPECT_EQ(m_configs[0].port, kRefusingPort);
    EXPECT_EQ(m_configs[0].password, QStringLiteral(" spaced"));
    // The encoding is kept per host and survives the failure, so a retry starts with the same
    // choice.
    EXPECT_EQ(FTPFilenameEncodings::forHost(m_defaults, QStringLiteral("127.0.0.1")),
              FTPFilenameEncoding::shiftJIS);

    // UTF-8 is the default: choosing it again removes the host's entry.
    dialog().encodingPopup()->setCurrentIndex(0);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    QCoro::waitFor(dialog().connectAction());
    EXPECT_TRUE(m_defaults.value(FTPFilenameEncodings::defaultsKey).toMap().isEmpty());
}

TEST_F(FTPConnectionDialogTest, ATickedSaveKeepsTheConnectionEvenWhenItFails)
{
    useKeychain();
    fillRefusingServer();
    dialog().saveCredentialsCheckbox()->setChecked(true);
    // Starts counting before the first attempt, so that both saves are seen.
    test::NotificationCounter changes(m_center, ConnectionDialogServices::connectionsDidChange, nullptr);
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));
    // One scripted answer for each of the two attempts below.
    m_prompter.expect(QStringLiteral("Connection Failed"), AlertAnswer::button(0));

    QCoro::waitFor(dialog().connectAction());
    QCoro::waitFor(dialog().connectAction());

    const QList<StoredCredential> records = saved();
    // Saving doesn't merge equal connections: two attempts with the same form leave two records of
    // the same name, and each save sends its own notification.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, QStringLiteral("ann@127.0.0.1"));
    EXPECT_EQ(records[1].name, QStringLiteral("ann@127.0.0.1"));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(FTPConnectionDialogTest, AChosenSavedConnectionFillsTheFormAndNewConnectionEmptiesIt)
{
    useKeychain();
    // The encoding lives in the defaults under the host's name and isn't passed to the saved
    // record, so it is set separately here.
    FTPFilenameEncodings::set(m_defaults, FTPFilenameEncoding::latin1, QStringLiteral("old.example"));
    const StoredCredential record = offGuiThread([this] {
        return m_store.saveFTPCredential(QStringLiteral("anonymous@old.example"),
                                         QStringLiteral("old.example"), 2121, QStringLiteral("anonymous"),
                                         std::nullopt, true, QStringLiteral("/pub"));
    });
    // Loads the record just written into the popup, which then holds "New Connection..." at index
    // 0 and the record at index 1.
    QCoro::waitFor(dialog().reloadSavedConnections());
    ASSERT_EQ(dialog().savedConnectionsPopup()->count(), 2);
    EXPECT_EQ(dialog().savedConnectionsPopup()->itemText(1), QStringLiteral("anonymous@old.example"));

    QCoro::waitFor(dialog().savedConnectionSelected(1));
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("old.example"));
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("2121"));
    EXPECT_TRUE(dialog().useTLSCheckbox()->isChecked());
    // The box is ticked because the saved user is "anonymous"; the save call passes no separate
    // flag for it. That also disables both login fields.
    EXPECT_TRUE(dialog().anonymousCheckbox()->isChecked());
    EXPECT_FALSE(dialog().usernameField()->isEnabled());
    EXPECT_FALSE(dialog().passwordField()->isEnabled());
    EXPECT_EQ(dialog().initialPathField()->text(), QStringLiteral("/pub"));
    EXPECT_EQ(dialog().encodingPopup()->currentText(), QStringLiteral("ISO-8859-1 (Latin-1)"));

    // Index 0 returns the form to its fresh state, including the fields that the anonymous login
    // had disabled.
    QCoro::waitFor(dialog().savedConnectionSelected(0));
    EXPECT_TRUE(dialog().hostField()->text().isEmpty());
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("21"));
    EXPECT_FALSE(dialog().anonymousCheckbox()->isChecked());
    EXPECT_FALSE(dialog().useTLSCheckbox()->isChecked());
    EXPECT_TRUE(dialog().usernameField()->text().isEmpty());
    EXPECT_TRUE(dialog().usernameField()->isEnabled());
    EXPECT_TRUE(dialog().passwordField()->isEnabled());
    EXPECT_EQ(dialog().encodingPopup()->currentText(), QStringLiteral("UTF-8"));
    EXPECT_TRUE(dialog().initialPathField()->text().isEmpty());
}

TEST_F(FTPConnectionDialogTest, PrefillTurnsAnonymousOffForANamedUserAndFocusesThePassword)
{
    // Ticked beforehand, so that prefill has to undo it for a named user.
    dialog().anonymousCheckbox()->setChecked(true);
    dialog().prefill(QStringLiteral("files.example"), 990, QStringLiteral("ann"), true,
                     QStringLiteral("/srv"));
    EXPECT_EQ(dialog().hostField()->text(), QStringLiteral("files.example"));
    EXPECT_EQ(dialog().portField()->text(), QStringLiteral("990"));
    EXPECT_FALSE(dialog().anonymousCheckbox()->isChecked());
    EXPECT_EQ(dialog().usernameField()->text(), QStringLiteral("ann"));
    EXPECT_TRUE(dialog().usernameField()->isEnabled());
    EXPECT_TRUE(dialog().useTLSCheckbox()->isChecked());
    EXPECT_EQ(dialog().initialPathField()->text(), QStringLiteral("/srv"));
    EXPECT_TRUE(dialog().passwordField()->hasFocus());

    // Without a user the focus goes to the username instead of the password. A missing path leaves
    // "/srv" from the first call in place, while the TLS flag is a plain value and is overwritten.
    dialog().prefill(QStringLiteral("files.example"), 21, std::nullopt, false, std::nullopt);
    EXPECT_FALSE(dialog().useTLSCheckbox()->isChecked());
    EXPECT_EQ(dialog().initialPathField()->text(), QStringLiteral("/srv"));
    EXPECT_TRUE(dialog().usernameField()->hasFocus());
}

}  // namespace
