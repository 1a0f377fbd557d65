/*
 * Brings a lost connection back, either on request or as a timed sequence after a listing. Both
 * routes connect first, through the restored tab or on the I/O pool, and then let the refresher
 * list the folder. The outcome of a listing is read from the shared load state, where the
 * refresher leaves its error. The pane may be destroyed during any wait, so each coroutine holds a
 * guarded pointer to it and checks that before touching its members again.
 */
#include "Quillmast/model/pane/PaneReconnector.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/pane/PaneLoadState.h"
#include "Quillmast/model/pane/PaneLocation.h"
#include "Quillmast/model/pane/PaneRefresher.h"
#include "Quillmast/model/pane/RefreshTask.h"
#include "Quillmast/model/pane/RestoredConnections.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QLoggingCategory>
#include <QPointer>

#include <array>

namespace {

// Info is the lowest level on by default, so the debug line about a failed reconnect shows only
// once debug output is enabled for this category.
Q_LOGGING_CATEGORY(lcPane, "qm.pane", QtInfoMsg)

using Kind = TessalError::Kind;

// One entry per attempt, waited before it: three failures take 1 + 2 + 4 = 7 s of pauses, plus the
// connecting time. The length of this array is also the number of attempts.
constexpr std::array<std::chrono::milliseconds, 3> kPauses{std::chrono::seconds(1), std::chrono::seconds(2),
                                                           std::chrono::seconds(4)};

// A refused login is left out: only the user can mend it.
bool startsSequence(const std::optional<TessalError>& error)
{
    if (!error)
        return false;
    // Kinds not listed, including any added later, start nothing.
    switch (error->kind()) {
    case Kind::connectionFailed:
    case Kind::networkError:
    case Kind::providerNotAvailable:
    case Kind::timeout: return true;
    default: return false;
    }
}

// The server turned the login down: asked for credentials, or SSH said
// "Permission denied". Another try would count one more failed login
// against the account.
bool isRefusedLogin(const TessalError& error)
{
    return error.kind() == Kind::authenticationRequired
        || (error.kind() == Kind::connectionFailed
            && error.reason().contains(QLatin1String("Permission denied")));
}

}  // namespace

// An empty eligibility function is replaced by isServerConnection, so shouldStart() can call it
// without a check.
PaneReconnector::PaneReconnector(QObject& pane, Parts parts, UserDefaults& defaults, Pause pause,
                                 Eligibility eligibility)
    : m_pane(pane)
    , m_parts(parts)
    , m_defaults(defaults)
    , m_pause(pauseOrTimer(std::move(pause)))
    , m_eligibility(eligibility ? std::move(eligibility) : Eligibility(&PaneReconnector::isServerConnection))
{
}

// Decided by a trait the provider declares, not by its class.
bool PaneReconnector::isServerConnection(const TessalProvider& provider)
{
    return provider.traits().reconnectsAutomatically;
}

// An exception from either connect leaves the coroutine before start(), so a failed connection
// begins no listing.
QCoro::Task<> PaneReconnector::reconnect(std::optional<QString> password)
{
    QPointer<QObject> pane(&m_pane);
    const PaneLocation& location = m_parts.location;
    const std::optional<Tab> active = location.activeTab();
    if (active && location.activePendingConnection()) {
        auto connecting = m_parts.restored.connectTab(active->id, std::move(password));
        co_await connecting;
    } else {
        // The shared pointer captured by the lambda keeps the provider alive on the pool thread
        // even if the pane drops it meanwhile.
        const std::shared_ptr<TessalProvider> provider = location.provider();
        auto connecting = onIoPool([provider] { provider->connect(); });
        co_await connecting;
    }
    if (!pane)
        co_return;
    const std::shared_ptr<RefreshTask> refresh = m_parts.refresher.start();
    auto finished = refresh->waitUntilFinished();
    co_await finished;
}

bool PaneReconnector::shouldStart() const
{
    const PaneLocation& location = m_parts.location;
    if (!startsSequence(m_parts.load.error()) || !m_eligibility(*location.provider())
        || location.activePendingConnection())
        return false;
    // Only a stored false turns it off: absent or of another type means on.
    const std::optional<bool> enabled = m_defaults.boolValue(autoReconnectKey);
    return enabled.value_or(true);
}

QCoro::Task<> PaneReconnector::autoReconnectIfDropped(std::shared_ptr<RefreshTask> refresh)
{
    if (!shouldStart())
        co_return;
    QPointer<QObject> pane(&m_pane);
    const PaneLocation& location = m_parts.location;
    PaneLoadState& load = m_parts.load;
    // Kept to notice a switch: once the pane shows another provider, the comparison after each
    // pause ends the sequence.
    const std::shared_ptr<TessalProvider> provider = location.provider();
    const Pause pause = m_pause;
    load.setIsLoading(true);
    for (std::size_t attempt = 0; attempt < kPauses.size(); ++attempt) {
        auto waiting = pause(kPauses.at(attempt));
        co_await waiting;
        if (!pane || (refresh && refresh->isCancelled()) || location.provider() != provider)
            co_return;
        // True for attempt 2, the third, after which the loading state is not kept up.
        const bool last = attempt + 1 == kPauses.size();
        bool connected = true;
        bool refused = false;
        try {
            auto connecting = onIoPool([provider] { provider->connect(); });
            co_await connecting;
        } catch (const TessalError& error) {
            connected = false;
            refused = isRefusedLogin(error);
        } catch (...) {
            qCDebug(lcPane) << "reconnect failed:" << UserFacingError::ofCurrent().description;
            connected = false;
        }
        if (!pane)
            co_return;
        if (connected) {
            // Uses run() and not start(): start() would cancel the task this sequence belongs to,
            // and its follow-up step would begin another sequence inside this one.
            auto listing = m_parts.refresher.run(refresh, location.currentPath());
            co_await listing;
            if (!pane)
                co_return;
            if (!load.error() || !load.error()->isConnectionLoss())
                co_return;
            // A connection lost again while listing counts as a failed attempt. The listing has
            // switched loading off at its end, so it is set again below for the next pause.
            refused = isRefusedLogin(*load.error());
        }
        // A refusal ends the sequence as the last failed attempt does.
        load.setIsLoading(!last && !refused);
        if (refused)
            co_return;
    }
}
