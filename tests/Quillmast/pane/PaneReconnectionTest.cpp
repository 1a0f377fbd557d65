/*
 * Runs a pane against a server whose listing of /srv fails, and checks when the pane reconnects by
 * itself, how long it waits between attempts and what makes it stop. Pauses pass through an
 * injected coroutine that advances the manual clock instead of sleeping, so the times noted by
 * connect() are exact sums of the pauses. A test scripts the connect outcomes, may set a hook that
 * changes the server or the pane in mid-pause, then builds the pane and waits for refresh(). What
 * happened is read back from the recorded pauses, the connect times and the error the pane is left
 * with.
 */
#include "Quillmast/model/pane/RefreshTask.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "tests/Quillmast/pane/FakeListingProvider.h"
#include "tests/Quillmast/pane/PaneFixture.h"

#include <QMutex>

#include <chrono>
#include <deque>

namespace {

using namespace std::chrono_literals;
using Kind = TessalError::Kind;

// A server whose connections fail as scripted: each connect() takes the
// next outcome (none: success) and notes the clock's time.
class DroppingServer : public test::FakeListingProvider
{
public:
    // Keeps a reference, so the clock must outlive the server.
    explicit DroppingServer(const Clock& clock)
        : m_clock(clock)
    {
    }

    // Replaces whatever is left of an earlier script. An std::nullopt entry stands for a success
    // that is followed by further scripted outcomes.
    void scriptConnects(std::deque<std::optional<TessalError>> outcomes)
    {
        QMutexLocker lock(&m_lock);
        m_outcomes = std::move(outcomes);
    }

    void connect() override
    {
        QMutexLocker lock(&m_lock);
        // Noted before the outcome is looked up, so failed attempts are counted too.
        m_connectTimes.push_back(m_clock.now());
        if (m_outcomes.empty())
            return;
        // Copied out before the pop, because pop_front() would leave a reference to the front
        // dangling.
        const std::optional<TessalError> outcome = m_outcomes.front();
        m_outcomes.pop_front();
        if (outcome)
            throw *outcome;
    }

    // Returns a copy made under the lock, so a caller can loop over it while connect() appends.
    std::vector<Clock::TimePoint> connectTimes() const
    {
        QMutexLocker lock(&m_lock);
        return m_connectTimes;
    }

private:
    const Clock& m_clock;
    mutable QMutex m_lock;
    std::deque<std::optional<TessalError>> m_outcomes;
    std::vector<Clock::TimePoint> m_connectTimes;
};

// QCoro::waitFor never returns from a task that throws: catch it inside.
QCoro::Task<std::optional<TessalError>> failureOf(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (const TessalError& error) {
        // Only a TessalError becomes a value; any other exception still escapes the task.
        co_return error;
    }
    co_return std::nullopt;
}

// The hook and the pause records live here, so the fixture must outlive any pane built by
// serverPane(), whose callbacks capture it.
class PaneReconnectionTest : public test::PaneFixture
{
protected:
    // Each test starts with a listing that times out, an error that sets off reconnecting. Tests
    // that need another start set the folder again.
    PaneReconnectionTest() { m_server->setFolder(QStringLiteral("/srv"), failing(TessalError::timeout())); }

    // The error is copied into the exception pointer, so the argument need not outlive the call.
    static test::FakeFolder failing(const TessalError& error)
    {
        return test::FakeFolder{{}, nullptr, 0, std::make_exception_ptr(error)};
    }

    // A pane on the server; its pauses move the manual clock and note
    // whether the pane was busy meanwhile.
    std::unique_ptr<PaneManager> serverPane()
    {
        PaneServices paneServices = services();
        // The fake is no server connection to PaneReconnector::isServerConnection(), so the real
        // rule would never reconnect it. Comparing addresses admits this one server and turns down
        // any provider the pane switches to.
        paneServices.reconnectsAutomatically
            = [this](const TessalProvider& provider) { return &provider == m_server.get(); };
        // Recording comes first and the hook last. A hook that sees m_pauses.size() == 1 is
        // therefore in the first pause, and what it changes is in place before the pane goes on to
        // connect.
        paneServices.reconnectPause = [this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            m_pauses.push_back(pause);
            // m_pane is null until the constructor has returned; a pause before that would count
            // as not busy.
            m_busyDuringPauses.push_back(m_pane && m_pane->isLoading());
            m_clock.advance(pause);
            if (m_onPause)
                m_onPause();
            co_return;
        };
        auto pane
            = std::make_unique<PaneManager>(m_server, QStringLiteral("/srv"), PaneSide::left, paneServices);
        // Not owned: it is valid only while the caller keeps the returned pane.
        m_pane = pane.get();
        return pane;
    }

    // Times since the fixture was built, which equal the sum of the pauses so far as long as
    // nothing else moves the clock.
    std::vector<std::chrono::milliseconds> connectOffsets() const
    {
        std::vector<std::chrono::milliseconds> offsets;
        for (const Clock::TimePoint time : m_server->connectTimes())
            offsets.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(time - m_start));
        return offsets;
    }

    // m_clock belongs to the base fixture, so it is already built when the server takes its
    // reference and m_start reads it.
    std::shared_ptr<DroppingServer> m_server = std::make_shared<DroppingServer>(m_clock);
    Clock::TimePoint m_start = m_clock.now();
    PaneManager* m_pane = nullptr;
    std::vector<std::chrono::milliseconds> m_pauses;
    std::vector<bool> m_busyDuringPauses;
    std::function<void()> m_onPause;
};

// Pauses of 1, 2 and 4 seconds put the connects at 1, 1 + 2 = 3 and 3 + 4 = 7 seconds. The script
// holds just three failures, so a fourth attempt would succeed and show up as an extra offset.
TEST_F(PaneReconnectionTest, BacksOffOneTwoFourSecondsThenGivesUp)
{
    m_server->scriptConnects({TessalError::timeout(), TessalError::networkError({}), TessalError::timeout()});
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());

    EXPECT_EQ(m_pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s}));
    EXPECT_EQ(connectOffsets(), (std::vector<std::chrono::milliseconds>{1s, 3s, 7s}));
    EXPECT_EQ(m_busyDuringPauses, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(pane->isLoading());
    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), Kind::timeout);
}

TEST_F(PaneReconnectionTest, AListingThatWorksAgainEndsTheSequence)
{
    // The first connect, at 1 s, fails. The hook repairs the folder in the second pause, so the
    // connect at 3 s succeeds and the listing after it works; there is no third pause.
    m_server->scriptConnects({TessalError::timeout(), std::nullopt});
    m_onPause = [this] {
        if (m_pauses.size() == 2)
            m_server->setFolder(QStringLiteral("/srv"),
                                test::FakeFolder{{test::fileItem("back", 1, false, "/srv")}});
    };
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());

    EXPECT_EQ(connectOffsets(), (std::vector<std::chrono::milliseconds>{1s, 3s}));
    EXPECT_FALSE(pane->error());
    EXPECT_FALSE(pane->isLoading());
    EXPECT_EQ(test::names(pane->items()), QStringList{"back"});
}

// One way to be refused: connects scripts the server, listing, if set, replaces the timeout as the
// folder's error, and keptError is the kind the pane must end up showing.
struct RefusalCase
{
    const char* name;
    std::deque<std::optional<TessalError>> connects;
    std::optional<TessalError> listing;
    Kind keptError;
};

class RefusalDuringSequence : public PaneReconnectionTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusalDuringSequence, StopsAtTheFirstRefusal)
{
    m_server->scriptConnects(GetParam().connects);
    m_onPause = [this] {
        // The listing must time out once to start the sequence, so the refusal is put in only
        // during the first pause.
        if (m_pauses.size() == 1 && GetParam().listing)
            m_server->setFolder(QStringLiteral("/srv"), failing(*GetParam().listing));
    };
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());

    // A single connect at 1 s proves the stop, since another attempt would come at 3 s.
    EXPECT_EQ(connectOffsets(), (std::vector<std::chrono::milliseconds>{1s}));
    EXPECT_FALSE(pane->isLoading());
    ASSERT_TRUE(pane->error());
    EXPECT_EQ(pane->error()->kind(), GetParam().keptError);
}

// When connecting works but the listing is refused, the pane shows the new refusal. When the
// connect itself is refused, the pane keeps the timeout that began the sequence. The last case
// shows that a denied login arriving as connectionFailed with ssh's text stops it as well.
INSTANTIATE_TEST_SUITE_P(
    PaneReconnectionTest, RefusalDuringSequence,
    ::testing::Values(
        RefusalCase{"ListingAsksForCredentials",
                    {},
                    TessalError::authenticationRequired(),
                    Kind::authenticationRequired},
        RefusalCase{"ConnectAsksForCredentials", {TessalError::authenticationRequired()}, {}, Kind::timeout},
        RefusalCase{"SshDeniesTheLogin",
                    {TessalError::connectionFailed(
                        QStringLiteral("user@host: Permission denied (publickey,password)."))},
                    {},
                    Kind::timeout}),
    [](const auto& info) { return std::string(info.param.name); });

// An invalid QVariant as setting means the key is left unset.
struct NoStartCase
{
    const char* name;
    TessalError listingError;
    QVariant setting;
};

class NoStartTable : public PaneReconnectionTest, public ::testing::WithParamInterface<NoStartCase>
{
};

TEST_P(NoStartTable, NeverConnects)
{
    const NoStartCase& c = GetParam();
    // Replaces the constructor's timeout before the pane exists, so the first listing already
    // fails with the case's error.
    m_server->setFolder(QStringLiteral("/srv"), failing(c.listingError));
    if (c.setting.isValid())
        m_defaults.set(PaneManager::autoReconnectKey, c.setting);
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());
    EXPECT_TRUE(m_server->connectTimes().empty());
    EXPECT_FALSE(pane->isLoading());
}

// The first two cases differ by their error alone, with the setting unset. The third uses the
// timeout that would start a sequence, so only the setting can be holding it back.
INSTANTIATE_TEST_SUITE_P(
    Reconnection, NoStartTable,
    ::testing::Values(NoStartCase{"RefusedLogin", TessalError::authenticationRequired(), {}},
                      NoStartCase{"MissingFolder", TessalError::notFound(QStringLiteral("/srv")), {}},
                      NoStartCase{"SwitchedOff", TessalError::timeout(), QVariant(false)}),
    [](const auto& info) { return std::string(info.param.name); });

// A text is not taken as a boolean, so "no" does not switch reconnecting off and all three
// attempts are made.
TEST_F(PaneReconnectionTest, ASettingOfAnotherTypeLeavesItOn)
{
    m_defaults.set(PaneManager::autoReconnectKey, QStringLiteral("no"));
    m_server->scriptConnects({TessalError::timeout(), TessalError::timeout(), TessalError::timeout()});
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());
    EXPECT_EQ(m_server->connectTimes().size(), 3u);
}

TEST_F(PaneReconnectionTest, SwitchingAwayDuringAPauseStopsWithoutTouchingTheServer)
{
    auto local = std::make_shared<LocalProvider>(QStringLiteral("/"));
    // The hook reads m_pane when it runs, so it can be set before serverPane() fills that in. It
    // fires in the first pause, ahead of any connect, which is why the list of connect times must
    // stay empty.
    m_onPause = [this, local] { m_pane->switchProvider(local, m_dir.path(), std::nullopt, false); };
    auto pane = serverPane();
    QCoro::waitFor(pane->refresh());
    EXPECT_TRUE(m_server->connectTimes().empty());
    EXPECT_EQ(pane->provider(), local);
}

// The real rule, which serverPane() replaces: SFTP counts, while the local provider and the fake
// do not.
TEST_F(PaneReconnectionTest, OnlyServerConnectionsReconnectByThemselves)
{
    EXPECT_TRUE(PaneReconnector::isServerConnection(
        SFTPProvider(SFTPConnectionConfig{QStringLiteral("h"), 22, QStringLiteral("u")})));
    EXPECT_FALSE(PaneReconnector::isServerConnection(*m_server));
    EXPECT_FALSE(PaneReconnector::isServerConnection(LocalProvider(QStringLiteral("/"))));
}

TEST_F(PaneReconnectionTest, ReconnectByHandConnectsAgainAndLists)
{
    auto pane = serverPane();
    // Repairs the listing first, so that the reconnect by hand can finish without an error.
    m_server->setFolder(QStringLiteral("/srv"), test::FakeFolder{});
    QCoro::waitFor(pane->reconnect(QStringLiteral("ignored")));
    EXPECT_EQ(m_server->connectTimes().size(), 1u);
    EXPECT_EQ(m_server->disconnectCount(), 0);
    EXPECT_FALSE(pane->error());

    m_server->scriptConnects({TessalError::authenticationRequired()});
    // A refused reconnect by hand throws out of the task instead of only being shown in the pane,
    // hence failureOf().
    const std::optional<TessalError> failure = QCoro::waitFor(failureOf(pane->reconnect()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::authenticationRequired);
}

}  // namespace
