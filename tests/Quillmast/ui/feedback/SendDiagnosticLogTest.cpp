/*
 * Checks the sending of a diagnostic log at four levels: the dialog's fields and signal, the alert
 * made from an upload's outcome, the command that opens the dialog over a window, and the send
 * itself against a local https server. Text typed in the dialog leaves it trimmed, the upload's
 * outcome becomes an alert, and the second button of a failure alert leads to the log through one
 * of two callbacks. Alerts are answered from a script, so an expected title and its answer are
 * queued before the send starts. The callbacks append to lists, which the tests read in place of a
 * real file manager.
 */
#include "Quillmast/ui/feedback/DiagnosticLogCommand.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/feedback/SendDiagnosticLogDialog.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/platform/UserDefaults.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"
#include "tests/Quillmast/ui/ShownWindow.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Matches the exact text, so a mnemonic ampersand in a title would count as a difference. Returns
// null when no button of the dialog bears the title.
QPushButton* buttonTitled(const SendDiagnosticLogDialog& dialog, const QString& title)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == title)
            return button;
    }
    return nullptr;
}

TEST(SendDiagnosticLogDialog, AsksForANoteAnAddressAndWhetherNamesMayGo)
{
    SendDiagnosticLogDialog dialog;
    // The labels are gathered as plain texts because the dialog has no accessor for them; their
    // order doesn't matter to the checks below.
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.append(label->text());
    EXPECT_TRUE(labels.contains("Send Diagnostic Log to Developer"));
    EXPECT_TRUE(labels.contains("What happened? (optional)"));
    EXPECT_TRUE(labels.contains("Your email (optional)"));
    // The note is checked by a phrase and its ending, so the wording between the two may change
    // without breaking the test.
    const bool redactedNote = std::any_of(labels.cbegin(), labels.cend(), [](const QString& text) {
        return text.contains("Your user name is always redacted")
            && text.endsWith(
                "\n\nOptionally add a note about what went wrong and an email so the developer can reply.");
    });
    EXPECT_TRUE(redactedNote);
    EXPECT_EQ(dialog.noteField()->placeholderText(), "e.g. moving a file to my SMB share fails");
    EXPECT_TRUE(dialog.noteField()->text().isEmpty());
    EXPECT_TRUE(dialog.emailField()->text().isEmpty());
    EXPECT_EQ(dialog.includeNamesBox()->text(), "Include real file and folder names");
    // Real names are left out unless the user ticks the box, so the unticked state is part of the
    // privacy promise made in the note.
    EXPECT_FALSE(dialog.includeNamesBox()->isChecked());
    EXPECT_EQ(dialog.includeNamesBox()->toolTip(),
              "Only needed when a problem depends on a specific name (unusual characters, long paths).");
    EXPECT_TRUE(dialog.sendButton()->isDefault());
    EXPECT_EQ(dialog.sendButton()->text(), "Send");
    EXPECT_NE(buttonTitled(dialog, "Cancel"), nullptr);
}

TEST(SendDiagnosticLogDialog, BlankFieldsGoAsEmptyTexts)
{
    SendDiagnosticLogDialog dialog;
    QSignalSpy sent(&dialog, &SendDiagnosticLogDialog::sendRequested);
    dialog.noteField()->setText("   ");
    dialog.emailField()->setText("  ann@example.org \t");
    dialog.includeNamesBox()->setChecked(true);
    dialog.sendButton()->click();
    // Has to be an ASSERT, since sent[0] would be out of range if the click had emitted nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QVariantList{QString(), QStringLiteral("ann@example.org"), true}));
}

// One outcome of an upload and the complete alert expected for it; the name also becomes the
// suffix of the test's name.
struct ResultCase
{
    const char* name;
    UploadOutcome outcome;
    AlertStyle style;
    const char* title;
    QString text;
    QStringList buttons;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResultCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Follows the reference in the alert's text, but is expected just when the service's message holds
// an "ID: " marker.
const QString kMention
    = QStringLiteral("\n\nMention this ID when you contact the developer so they can find your log.");
const QString kThanks = QStringLiteral("Thanks! Your diagnostic log was sent to the developer.");

class DiagnosticResultAlertTest : public ::testing::TestWithParam<ResultCase>
{
};

TEST_P(DiagnosticResultAlertTest, TellsHowTheUploadWent)
{
    const ResultCase& c = GetParam();
    // The alert is built without a parent window here, as a null one is accepted and the checks
    // don't look at it.
    const Alert alert = DiagnosticLogSending::resultAlert(c.outcome, nullptr);
    EXPECT_EQ(alert.style, c.style);
    EXPECT_EQ(alert.title, QString::fromUtf8(c.title));
    EXPECT_EQ(alert.informativeText, c.text);
    EXPECT_EQ(alert.buttonTitles(), c.buttons);
}

// The reference is whatever follows the last "ID: " in the service's message: "Stored. ID: 7f3a"
// gives 7f3a and "ID: a, ID: b" gives b. A message ending in the marker still counts as having a
// reference, an empty one, while a message without the marker gets the plain thanks. Only the
// failure offers a second button, at index 1, which the later tests press.
INSTANTIATE_TEST_SUITE_P(Outcomes, DiagnosticResultAlertTest,
                         ::testing::Values(ResultCase{"Failure",
                                                      UploadOutcome::failure("No response."),
                                                      AlertStyle::warning,
                                                      "Couldn't Send Diagnostic Log",
                                                      "No response.",
                                                      {"OK", "Show Log in File Manager"}},
                                           ResultCase{"SuccessWithoutReference",
                                                      UploadOutcome::success("Diagnostic log sent."),
                                                      AlertStyle::informational,
                                                      "Diagnostic Log Sent",
                                                      kThanks,
                                                      {"OK"}},
                                           ResultCase{"SuccessWithReference",
                                                      UploadOutcome::success("Stored. ID: 7f3a"),
                                                      AlertStyle::informational,
                                                      "Diagnostic Log Sent",
                                                      "Thanks! Reference ID: 7f3a" + kMention,
                                                      {"OK"}},
                                           ResultCase{"TheLastReferenceCounts",
                                                      UploadOutcome::success("ID: a, ID: b"),
                                                      AlertStyle::informational,
                                                      "Diagnostic Log Sent",
                                                      "Thanks! Reference ID: b" + kMention,
                                                      {"OK"}},
                                           ResultCase{"AnEmptyReference",
                                                      UploadOutcome::success("Stored. ID: "),
                                                      AlertStyle::informational,
                                                      "Diagnostic Log Sent",
                                                      "Thanks! Reference ID: " + kMention,
                                                      {"OK"}}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in this suffix,
                             // and it must be unique within the suite.
                             return std::string(info.param.name);
                         });

// The command over a window, with private settings (no endpoint), log
// folder and file manager.
class SendDiagnosticLogTest : public ::testing::Test
{
protected:
    // The first braces hold what the uploader works with, the client being null because no
    // endpoint is set and so no request is made. The second hold what the sending needs to report:
    // the prompter, the callback for an existing log, the callback for a folder, the log's path
    // and the parent of the alerts.
    SendDiagnosticLogTest()
        : m_command(m_window, {&m_defaults, nullptr, logPath(), QStringLiteral("/home/tester")},
                    {&m_prompter, [this](const QString& path) { m_revealed.append(path); },
                     [this](const QString& path) { m_opened.append(path); }, logPath(), &m_window})
    {
        // openDialog() goes through the registry, so the command has to be registered before a
        // test body runs.
        m_command.registerOn(m_registry);
        m_window.show();
    }

    // Names the place without creating the log; tests that need one write it there themselves.
    QString logPath() const { return m_folder(QStringLiteral("state/logs/diagnostic.log")); }

    // Runs the command as a menu would and returns the dialog it put on screen. The result can be
    // null, so callers assert it before use. The check inside is an EXPECT because an ASSERT can't
    // be used in a function that returns a value.
    SendDiagnosticLogDialog* openDialog()
    {
        EXPECT_TRUE(m_registry.run(CommandId::sendDiagnosticLog));
        return test::shownWindow<SendDiagnosticLogDialog>();
    }

    // Declared first because the settings and the log's path below are derived from it during
    // construction.
    test::TempDir m_folder;
    UserDefaults m_defaults{m_folder(QStringLiteral("defaults.json"))};
    test::ScriptedPrompter m_prompter;
    QWidget m_window;
    QStringList m_revealed;
    QStringList m_opened;
    CommandRegistry m_registry;
    // Declared last: its constructor takes the addresses of members above, and it is destroyed
    // before them.
    DiagnosticLogCommand m_command;
};

TEST_F(SendDiagnosticLogTest, CancelSendsNothing)
{
    m_folder.file(QStringLiteral("state/logs/diagnostic.log"), "a line\n");
    SendDiagnosticLogDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    buttonTitled(*dialog, "Cancel")->click();
    // Lets queued events run, so that an alert raised late would still be caught by the next
    // check.
    QCoreApplication::processEvents();
    // With no endpoint set a send would end in a failure alert, so an empty list shows that none
    // was started.
    EXPECT_TRUE(m_prompter.asked().isEmpty());
}

TEST_F(SendDiagnosticLogTest, WithoutAnEndpointSendSaysSoAndTheLogIsShown)
{
    const QString log = m_folder.file(QStringLiteral("state/logs/diagnostic.log"), "a line\n");
    // Index 1 is "Show Log in File Manager" in the failure alert.
    m_prompter.expect("Couldn't Send Diagnostic Log", AlertAnswer::button(1));
    SendDiagnosticLogDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->sendButton()->click();
    // The click just starts the send; the event loop has to turn until the scripted alert has been
    // asked and answered.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    // The rest of the message holds the path of the settings file, and is compared in full in the
    // endpoint cases further down.
    EXPECT_TRUE(m_prompter.asked().first().informativeText.startsWith("No log service is set."));
    EXPECT_EQ(m_prompter.asked().first().parentWindow, &m_window);
    // An existing log is handed over itself, to be selected in its folder, and the folder callback
    // stays unused.
    EXPECT_EQ(m_revealed, QStringList{log});
    EXPECT_TRUE(m_opened.isEmpty());
}

// Neither a log nor an endpoint exists here, and the message speaks of the log, so its absence is
// reported first. With no file to select, the button falls back to the folder, which is created so
// that there is something to open.
TEST_F(SendDiagnosticLogTest, WithNoLogYetItsFolderIsMadeAndOpened)
{
    m_prompter.expect("Couldn't Send Diagnostic Log", AlertAnswer::button(1));
    SendDiagnosticLogDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->sendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    EXPECT_TRUE(
        m_prompter.asked().first().informativeText.startsWith("There's no diagnostic log to send yet."));
    const QString folder = m_folder(QStringLiteral("state/logs"));
    EXPECT_EQ(m_opened, QStringList{folder});
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(m_revealed.isEmpty());
}

// Index 0 is OK. There is no log in this test either, so a mistaken call would land in m_opened,
// and both lists are checked.
TEST_F(SendDiagnosticLogTest, OKJustClosesTheFailure)
{
    m_prompter.expect("Couldn't Send Diagnostic Log", AlertAnswer::button(0));
    SendDiagnosticLogDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    dialog->sendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompter.isDone(); }));
    // Gives a callback posted after the alert's answer the chance to run before the lists are
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_revealed.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
}

// One setting of the endpoint and what the user is told after sending with it.
struct EndpointCase
{
    const char* name;
    // Set as the endpoint when present; "peer:" and a query names the tests' Apache.
    std::optional<QString> endpoint;
    // The result's text, where "SETTINGS" stands for the settings file.
    QString message;
    // Picks the alert's title, the button pressed and whether the log is expected to be revealed.
    bool failed;
};

void PrintTo(const EndpointCase& c, std::ostream* os)
{
    *os << c.name;
}

// Send with each kind of endpoint, over the tests' Apache and its CA, the
// user asking to see the log after a failure.
class HttpPeerDiagnosticLogSendTest : public ::testing::TestWithParam<EndpointCase>
{
protected:
    // The check sits in SetUp because a fatal failure here keeps the test body from running, so a
    // server that didn't start is reported once with its reason.
    void SetUp() override { ASSERT_TRUE(m_peer.isRunning()) << m_peer.failure().toStdString(); }

    test::HttpPeer& m_peer = test::HttpPeer::shared();
    // Given the test server's own CA certificate, without which its https certificate would not
    // verify.
    HttpClient m_trusting{HttpClient::Configuration{m_peer.caCertificate()}};
    test::TempDir m_folder;
    UserDefaults m_defaults{m_folder(QStringLiteral("config/quillmast/defaults.json"))};
    test::ScriptedPrompter m_prompter;
    QWidget m_window;
    QStringList m_revealed;
    QStringList m_opened;
};

// Starts at the sending object, without command or dialog, so the cases differ in nothing but the
// endpoint.
TEST_P(HttpPeerDiagnosticLogSendTest, TellsWhatBecameOfTheSend)
{
    const EndpointCase& c = GetParam();
    const QString log = m_folder.file(QStringLiteral("state/logs/diagnostic.log"), "a line\n");
    // An absent endpoint leaves the key unset, while an empty one is stored as an empty string;
    // both have to end in the same message.
    if (c.endpoint) {
        const QString peer = QStringLiteral("peer:");
        // The part after "peer:" becomes the query: "peer:status=201" turns into
        // /cgi/answer?status=201 on the test server, which answers with that status. Other texts
        // are stored as they stand.
        m_defaults.set(
            DiagnosticUploader::uploadURLKey,
            c.endpoint->startsWith(peer)
                ? m_peer.https(QStringLiteral("/cgi/answer?") + c.endpoint->mid(peer.size())).toString()
                : *c.endpoint);
    }
    const DiagnosticUploader uploader({&m_defaults, &m_trusting, log, QStringLiteral("/home/tester")});
    DiagnosticLogSending sending(uploader,
                                 {&m_prompter, [this](const QString& path) { m_revealed.append(path); },
                                  [this](const QString& path) { m_opened.append(path); }, log, &m_window});
    // The answer is queued before the send, because the alert comes up while the send is still
    // being awaited.
    if (c.failed)
        m_prompter.expect("Couldn't Send Diagnostic Log", AlertAnswer::button(1));
    else
        m_prompter.expect("Diagnostic Log Sent", AlertAnswer::button(0));
    // Runs the event loop until the coroutine has finished, alert included, so no further waiting
    // is needed below.
    QCoro::waitFor(sending.send(QString(), QString(), false));
    ASSERT_EQ(m_prompter.asked().size(), 1);
    QString message = c.message;
    // The settings path differs from run to run and is filled in here; messages without the word
    // stay as they are.
    message.replace(QStringLiteral("SETTINGS"), m_defaults.filePath());
    EXPECT_EQ(m_prompter.asked().first().informativeText, message);
    EXPECT_EQ(m_revealed, c.failed ? QStringList{log} : QStringList());
    EXPECT_TRUE(m_opened.isEmpty());
}

// An address that isn't empty but can't be used gets past the "not set" message and fails while
// the request is prepared. Status 201 counts as sent, and 501 as a failure that names the status.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, HttpPeerDiagnosticLogSendTest,
    ::testing::Values(
        EndpointCase{
            "Absent", std::nullopt,
            "No log service is set. Put its https address under \"diagnosticUploadURL\" (and its "
            "token under \"diagnosticUploadToken\") in SETTINGS while Quillmast is closed, or attach "
            "the log to a bug report.",
            true},
        EndpointCase{
            "Empty", QString(),
            "No log service is set. Put its https address under \"diagnosticUploadURL\" (and its "
            "token under \"diagnosticUploadToken\") in SETTINGS while Quillmast is closed, or attach "
            "the log to a bug report.",
            true},
        EndpointCase{"NotAUrl", QStringLiteral("not a url"), "Couldn't prepare the log data.", true},
        EndpointCase{"ServiceAnswers", QStringLiteral("peer:status=201"),
                     "Thanks! Your diagnostic log was sent to the developer.", false},
        EndpointCase{"ServiceFails", QStringLiteral("peer:status=501"), "The server returned HTTP 501.",
                     true}),
    [](const ::testing::TestParamInfo<EndpointCase>& info) { return std::string(info.param.name); });

}  // namespace
