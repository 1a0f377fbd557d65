/*
 * Checks what a pane shows over its list when a folder cannot be listed, first as plain state and
 * then in the live widget. StatusOverlayState::of derives the kind, texts and button titles from
 * the pane's rows, location and load state, and gives nothing when no overlay is due. The widget
 * tests click the overlay's buttons and wait for the pane to navigate, list again or reconnect.
 * Scripted servers supply the failures, so each path names the outcome it leads to. Restored tabs
 * and the wording of the secret prompt are covered at the end.
 */
#include "Quillmast/ui/pane/PaneStatusOverlay.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/ui/pane/ConnectionSecretPrompt.h"
#include "Quillmast/ui/pane/FileTableView.h"
#include "Quillmast/ui/pane/StatusOverlayState.h"
#include "TessalCore/local/LocalProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/ui/PaneViewFixture.h"
#include "tests/support/SecretServicePeer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Serves both as the overlay's title and as the accessible name of its image. The apostrophe is
// the typographic one, and the comparisons are exact.
const QString cantOpen = QStringLiteral("Can\u2019t open this folder");

// A server that refuses every connection; its listings are scripted as usual.
class RefusingServer : public test::FakeListingProvider
{
public:
    // Listing and connecting can fail with different errors here, which lets a test tell the text
    // of a failed reconnect from that of the listing before it.
    void connect() override { throw TessalError::connectionFailed(QStringLiteral("Host is down")); }
};

// A server whose folders list as scripted: "/ok" with one file, "/empty",
// "/lost" losing its connection, "/chatty" losing it with many lines, "/denied" refused, "/full" over quota,
// "/slow" never finishing; any other folder is missing.
class PaneStatusOverlayTest : public test::PaneViewFixture
{
protected:
    PaneStatusOverlayTest()
    {
        // Builds a folder with no items and no gate whose listing ends in the given error. The
        // error is stored as an exception_ptr, so it keeps its type until it is thrown.
        const auto failing = [](TessalError error) {
            return test::FakeFolder{{}, nullptr, 0, std::make_exception_ptr(std::move(error))};
        };
        m_server->setFolder("/ok", test::FakeFolder{{test::fileItem("a.txt", 1, false, "/ok")}});
        m_server->setFolder("/empty", test::FakeFolder{});
        m_server->setFolder("/lost",
                            failing(TessalError::connectionFailed(QStringLiteral("Connection refused"))));
        // The text has a blank line and further lines after the first, to show that the overlay
        // keeps just the first one.
        m_server->setFolder("/chatty",
                            failing(TessalError::connectionFailed(
                                QStringLiteral("Permission denied (password).\n\nwarning: a\nb"))));
        m_server->setFolder("/denied", failing(TessalError::permissionDenied(QStringLiteral("/denied"))));
        m_server->setFolder("/full", failing(TessalError::quotaExceeded()));
        // The listing waits at m_gate, which stays closed for the whole test.
        m_server->setFolder("/slow", test::FakeFolder{{}, m_gate, 0, nullptr});
    }
    ~PaneStatusOverlayTest() override
    {
        // The gate must open before the wait. A producer still held at "/slow" could not finish
        // otherwise, and waitForProducers would not return.
        m_gate->open();
        m_server->waitForProducers();
    }

    // A pane on the server that listed start, then went to each of then.
    std::unique_ptr<PaneManager> paneAt(const QString& start, const QStringList& then = {})
    {
        auto pane = makePane(m_server, start);
        // Each step is awaited, so the pane has settled on a result when it is returned. A failed
        // listing does not throw here; it stays in the pane's load state, where the tests read it.
        QCoro::waitFor(pane->refresh());
        for (const QString& path : then)
            QCoro::waitFor(pane->navigate(path));
        return pane;
    }

    // Shared, because the panes use the same server and the "/slow" folder holds the same gate as
    // the fixture.
    std::shared_ptr<test::FakeListingProvider> m_server = std::make_shared<test::FakeListingProvider>();
    std::shared_ptr<test::Gate> m_gate = std::make_shared<test::Gate>();
};

// One row of the state table. The first of visits is where the pane starts and the rest are
// navigated to in order. An empty kind means no overlay is expected, and the text fields are then
// not looked at.
struct StateCase
{
    const char* name;
    QStringList visits;
    std::optional<StatusOverlayState::Kind> kind;
    QString title;
    QString message;
    QString primary;
    QString secondary;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StateCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

// The base already is a test fixture, so the parameter comes in through WithParamInterface rather
// than TestWithParam, which would bring a second Test base.
class OverlayStatesTest : public PaneStatusOverlayTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(OverlayStatesTest, SaysWhyTheFolderCannotBeShown)
{
    const StateCase& c = GetParam();
    auto pane = paneAt(c.visits.first(), c.visits.mid(1));
    const std::optional<StatusOverlayState> state
        = StatusOverlayState::of(pane->rows(), pane->location(), pane->load());
    // Rows without a kind end here, since the checks below dereference the state.
    if (!c.kind) {
        EXPECT_EQ(state, std::nullopt);
        return;
    }
    ASSERT_TRUE(state);
    EXPECT_EQ(state->kind, *c.kind);
    EXPECT_EQ(state->title, c.title);
    // The symbol is described by the title itself, so a screen reader gets the same words.
    EXPECT_EQ(state->symbolDescription, c.title);
    EXPECT_EQ(state->message, c.message);
    EXPECT_EQ(state->primaryTitle, c.primary);
    EXPECT_EQ(state->secondaryTitle, c.secondary);
}

using K = StatusOverlayState::Kind;

// "Go Back" needs an earlier folder: "/gone" alone has no second button, while "/ok" followed by
// "/gone" has one. A lost connection offers just "Reconnect", even with "/ok" in the history. An
// error without wording of its own, such as the exceeded quota, shows its own description. An
// empty folder counts as listed and gets no overlay. The row names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Folders, OverlayStatesTest,
    ::testing::Values(
        StateCase{"NotFoundWithoutHistory",
                  {"/gone"},
                  K::cantOpen,
                  cantOpen,
                  QStringLiteral("This folder doesn\u2019t exist any more, or the path is wrong."),
                  "Try Again",
                  ""},
        StateCase{"NotFoundWithHistory",
                  {"/ok", "/gone"},
                  K::cantOpen,
                  cantOpen,
                  QStringLiteral("This folder doesn\u2019t exist any more, or the path is wrong."),
                  "Try Again",
                  "Go Back"},
        StateCase{"PermissionDenied",
                  {"/ok", "/denied"},
                  K::cantOpen,
                  cantOpen,
                  QStringLiteral("You don\u2019t have permission to view this folder."),
                  "Try Again",
                  "Go Back"},
        StateCase{"AnotherError",
                  {"/full"},
                  K::cantOpen,
                  cantOpen,
                  TessalError::quotaExceeded().errorDescription(),
                  "Try Again",
                  ""},
        StateCase{"LostConnection",
                  {"/ok", "/lost"},
                  K::disconnected,
                  "Disconnected",
                  TessalError::connectionFailed(QStringLiteral("Connection refused")).errorDescription(),
                  "Reconnect",
                  ""},
        StateCase{"LostConnectionInManyLines",
                  {"/ok", "/chatty"},
                  K::disconnected,
                  "Disconnected",
                  QStringLiteral("Connection failed: Permission denied (password)."),
                  "Reconnect",
                  ""},
        StateCase{"EmptyFolder", {"/empty"}, std::nullopt, {}, {}, {}, {}},
        StateCase{"Listed", {"/ok"}, std::nullopt, {}, {}, {}, {}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(PaneStatusOverlayTest, NoOverlayWhileTheFolderStillLoads)
{
    auto pane = paneAt("/gone");
    // The overlay has to be due first, otherwise its absence during loading would prove little.
    ASSERT_TRUE(StatusOverlayState::of(pane->rows(), pane->location(), pane->load()));
    // Not awaited, because "/slow" does not finish while the gate is closed and waiting for it
    // would hang the test.
    pane->navigate("/slow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isLoading(); }));
    EXPECT_EQ(StatusOverlayState::of(pane->rows(), pane->location(), pane->load()), std::nullopt);
}

TEST_F(PaneStatusOverlayTest, ThePaneShowsTheStateOverItsListAndGoBackReturns)
{
    auto pane = paneAt("/ok", {"/gone"});
    auto view = shownView(*pane);
    PaneStatusOverlay* overlay = view->statusOverlay();
    // The overlay follows the pane's state through the event loop, so its visibility is waited for
    // rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    EXPECT_EQ(overlay->titleLabel()->text(), cantOpen);
    EXPECT_EQ(overlay->imageView()->accessibleName(), cantOpen);
    EXPECT_EQ(overlay->primaryButton()->text(), "Try Again");
    EXPECT_TRUE(overlay->secondaryButton()->isVisible());
    // The overlay covers exactly the widget that contains the table.
    EXPECT_EQ(overlay->geometry(), view->tableView()->parentWidget()->geometry());

    // Only the controls take clicks; the blank area belongs to the list.
    const QPoint button = overlay->primaryButton()->mapTo(overlay, overlay->primaryButton()->rect().center());
    // The mask is in the overlay's own coordinates, which is why the button's centre was mapped to
    // the overlay first. The point (2, 2) lies in the blank corner.
    EXPECT_TRUE(overlay->mask().contains(button));
    EXPECT_FALSE(overlay->mask().contains(QPoint(2, 2)));

    QTest::mouseClick(overlay->secondaryButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->currentPath() == "/ok"; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->isHidden(); }));
}

TEST_F(PaneStatusOverlayTest, TryAgainListsAgainAndTheOverlayGoesOnceTheFolderIsBack)
{
    auto pane = paneAt("/gone");
    auto view = shownView(*pane);
    PaneStatusOverlay* overlay = view->statusOverlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    // "/gone" was the pane's first folder, so there is nothing to go back to.
    EXPECT_FALSE(overlay->secondaryButton()->isVisible());

    // Replacing the script makes the next listing of the same path succeed, as if the folder had
    // been created again.
    m_server->setFolder("/gone", test::FakeFolder{{test::fileItem("back.txt", 1, false, "/gone")}});
    QTest::mouseClick(overlay->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->isHidden(); }));
    // The buttons come back once the listing has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->primaryButton()->isEnabled(); }));
    EXPECT_TRUE(overlay->spinner()->isHidden());
}

TEST_F(PaneStatusOverlayTest, AFailedReconnectSaysSoAndGivesTheButtonsBack)
{
    auto server = std::make_shared<RefusingServer>();
    // A connection reset reported as a network error counts as a lost connection too, not just
    // connectionFailed. This is what makes the button read "Reconnect".
    server->setFolder("/lost",
                      test::FakeFolder{{},
                                       nullptr,
                                       0,
                                       std::make_exception_ptr(TessalError::networkError(
                                           PlatformError::fromErrno(ECONNRESET, QStringLiteral("/lost"))))});
    auto pane = makePane(server, "/lost");
    QCoro::waitFor(pane->refresh());
    auto view = shownView(*pane);
    PaneStatusOverlay* overlay = view->statusOverlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible(); }));
    ASSERT_EQ(overlay->primaryButton()->text(), "Reconnect");

    // The expected alert is registered before the click that leads to it.
    m_prompter.expect(QStringLiteral("Couldn\u2019t Reconnect"), AlertAnswer::button(0));
    // Stays empty if the alert is never asked, so the comparison with false further down also
    // fails in that case.
    std::optional<bool> enabledWhileAsked;
    // Runs while the alert is being asked, the moment at which the button must still be disabled.
    // The lambda refers to locals of this test, so it must not be called after the test ends.
    m_prompter.onAsk = [&](const Alert&) { enabledWhileAsked = overlay->primaryButton()->isEnabled(); };
    QTest::mouseClick(overlay->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompter.isDone(); }));
    const Alert& alert = m_prompter.asked().first();
    EXPECT_EQ(alert.style, AlertStyle::warning);
    // The alert carries the error thrown by connect(), not the reset that ended the listing.
    EXPECT_TRUE(alert.informativeText.contains("Host is down")) << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttonTitles(), QStringList{"OK"});
    EXPECT_TRUE(alert.buttons.first().letter.has_value());
    // The alert belongs to the window that holds the pane.
    EXPECT_EQ(alert.parentWindow.data(), static_cast<QObject*>(view->window()));
    EXPECT_EQ(enabledWhileAsked, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay->primaryButton()->isEnabled(); }));
    EXPECT_TRUE(overlay->spinner()->isHidden());
}

// A restored server tab whose saved connection could not connect yet.
class RestoredTabOverlayTest : public PaneStatusOverlayTest
{
protected:
    void SetUp() override
    {
        // The peer is shared between tests, so saved items of this service are cleared to keep one
        // test's secrets out of the next. If the peer is not running, the fatal assertion keeps
        // the test body from running.
        test::SecretServicePeer& peer = test::SecretServicePeer::shared();
        ASSERT_TRUE(peer.isRunning()) << peer.failure().toStdString();
        peer.clearItems(KeychainConnectionStore::serviceName);
        // Whatever credential a tab is restored with, its provider refuses to connect, so the
        // restored tab stays waiting.
        m_providerFactory
            = [](const StoredCredential&) -> ProviderRef { return std::make_shared<RefusingServer>(); };
    }

    // Writes the left side's saved tabs as an array of one entry and marks index 0 as active. It
    // must run before the pane is made, since the pane picks up the saved tab when it starts.
    void saveServerTab(const StoredCredential& record)
    {
        const QJsonObject entry{{"path", "/srv"},
                                {"connection", record.toJson(StoredCredential::DateForm::referenceSeconds)}};
        m_defaults.set(QStringLiteral("savedTabEntries.left"), QJsonDocument(QJsonArray{entry}).toJson());
        m_defaults.set(QStringLiteral("savedActiveTab.left"), 0);
    }
};

TEST_F(RestoredTabOverlayTest, ARestoredConnectionStillWaitingSaysNotConnectedWithItsName)
{
    StoredCredential record(StoredCredential::CredentialType::sftp, QStringLiteral("Work"),
                            QStringLiteral("host.example"), 22, QStringLiteral("ann"));
    record.nickname = QStringLiteral("Build box");
    saveServerTab(record);
    // The pane is given a local provider, yet the saved tab takes over and leaves its connection
    // pending.
    auto pane = makePane(std::make_shared<LocalProvider>(QStringLiteral("/")), m_dir.path());
    QCoro::waitFor(pane->refresh());
    ASSERT_TRUE(pane->pendingRestoredConnection());
    ASSERT_TRUE(pane->error());

    const std::optional<StatusOverlayState> state
        = StatusOverlayState::of(pane->rows(), pane->location(), pane->load());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->kind, StatusOverlayState::Kind::notConnected);
    EXPECT_EQ(state->title, "Not Connected");
    // The nickname "Build box" is shown in place of "Work", with the error on a line of its own
    // below it.
    EXPECT_EQ(state->message, "Build box\n" + pane->error()->errorDescription());
    EXPECT_EQ(state->primaryTitle, "Connect");
    EXPECT_EQ(state->secondaryTitle, "");
}

TEST(ConnectionSecretPromptTest, NamesTheSecretOfTheConnectionKind)
{
    using T = StoredCredential::CredentialType;
    EXPECT_EQ(ConnectionSecretPrompt::secretName(T::sftp), "password");
    EXPECT_EQ(ConnectionSecretPrompt::secretName(T::s3), "secret access key");
    EXPECT_EQ(ConnectionSecretPrompt::secretName(T::rackspace), "API key");
    StoredCredential record(T::s3, QStringLiteral("Bucket"), QStringLiteral("s3.example"), 443,
                            QStringLiteral("k"));
    ConnectionSecretPrompt prompt(record);
    // The placeholder is the secret's name with its first letter in upper case: "secret access
    // key" becomes "Secret access key".
    EXPECT_EQ(prompt.secretField()->placeholderText(), "Secret access key");
    // A prompt that was not answered yields no value, which is distinct from an empty secret.
    EXPECT_EQ(prompt.secret(), std::nullopt);
}

}  // namespace
