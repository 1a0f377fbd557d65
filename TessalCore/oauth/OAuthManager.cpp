/*
 * Runs the browser sign-in for a drive and turns its code, or a stored refresh token, into tokens.
 * startOAuthFlow puts a Flow in the shared slot, starts a thread that waits on the loopback
 * listener, opens the browser and blocks until the Flow has a result. The thread checks the state
 * and exchanges the code, while cancelPendingAuth may end the wait earlier. Whoever takes the Flow
 * out of the slot is the one that resumes it. Code exchange and refresh both end in tokenRequest.
 */
#include "TessalCore/oauth/OAuthManager.h"

#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/oauth/LocalOAuthServer.h"
#include "TessalCore/oauth/OAuthError.h"
#include "TessalCore/oauth/OAuthPKCE.h"
#include "TessalCore/runtime/Clock.h"

#include <QUuid>

#include <condition_variable>
#include <mutex>
#include <variant>

// One flow's caller, resumed exactly once.
struct OAuthManager::Flow
{
    // State and verifier are set before the listener's thread starts and not changed afterwards,
    // so that thread reads them without the mutex.
    QString state;
    QString verifier;
    std::mutex mutex;
    std::condition_variable done;
    // Empty until the flow ends; the waiting caller tests it, so a result that comes before the
    // wait is not lost.
    std::optional<std::variant<OAuthTokens, std::exception_ptr>> result;

    void resume(std::variant<OAuthTokens, std::exception_ptr> outcome)
    {
        {
            std::lock_guard lock(mutex);
            result = std::move(outcome);
        }
        // Notifying after the lock is released lets the woken caller take the mutex at once. The
        // shared_ptr held by the resuming side keeps the Flow alive even if that caller has
        // already returned.
        done.notify_all();
    }
};

// The pending-flow slot and the current listener, shared with the flows'
// threads.
struct OAuthManager::Shared
{
    // Guards the members below and the manager's m_threads.
    std::mutex mutex;
    std::shared_ptr<Flow> pending;
    std::shared_ptr<LocalOAuthServer> localServer;
    // Holds listeners whose threads have not finished, including those of cancelled flows, so the
    // destructor can stop them.
    std::vector<std::shared_ptr<LocalOAuthServer>> listeners;

    // The flow's record taken out of the slot, if it is still there.
    bool takeOut(const std::shared_ptr<Flow>& flow)
    {
        std::lock_guard lock(mutex);
        // Another value here means the flow was cancelled or replaced. Its caller already has an
        // answer, and localServer may belong to a newer flow, so neither is touched.
        if (pending != flow)
            return false;
        pending.reset();
        localServer.reset();
        return true;
    }
};

namespace {

QByteArray escaped(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

}  // namespace

OAuthManager::OAuthManager(OAuthConfigTable configs, Environment environment)
    : m_configs(std::move(configs))
    , m_environment(std::move(environment))
    , m_shared(std::make_shared<Shared>())
{
}

// The caller is released first, then the listeners are stopped so that their threads can end. The
// threads are joined without the lock because each one takes it at its end to remove its listener;
// joining under it would deadlock.
OAuthManager::~OAuthManager()
{
    cancelPendingAuth();
    {
        std::lock_guard lock(m_shared->mutex);
        for (const auto& listener : m_shared->listeners)
            listener->stop();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_shared->mutex);
        threads = std::move(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

// The reference points into a const table that lives as long as the manager, so the flows' threads
// may use it without a lock.
const OAuthConfig& OAuthManager::configOf(OAuthProvider provider) const
{
    const auto found = m_configs.find(provider);
    if (found == m_configs.end())
        throw OAuthError::invalidConfiguration();
    return found->second;
}

QUrl OAuthManager::authorizationURL(OAuthProvider provider, const OAuthConfig& config, const QString& state,
                                    const QString& challenge)
{
    // A usable address needs both scheme and host; a bare path such as "/authorize" is refused
    // here before a browser sees it.
    QUrl url(config.authorizationURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw OAuthError::invalidConfiguration();
    std::vector<std::pair<QString, QString>> items{
        {QStringLiteral("client_id"), config.clientId},
        {QStringLiteral("redirect_uri"), config.redirectURI},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    if (!config.scopes.isEmpty())
        items.emplace_back(QStringLiteral("scope"), config.scopes.join(QLatin1Char(' ')));
    // Dropbox and Google issue a refresh token only when offline access is asked for. Google's
    // consent prompt makes it issue one again for a user who has already agreed.
    if (provider == OAuthProvider::dropbox)
        items.emplace_back(QStringLiteral("token_access_type"), QStringLiteral("offline"));
    if (provider == OAuthProvider::googleDrive) {
        items.emplace_back(QStringLiteral("access_type"), QStringLiteral("offline"));
        items.emplace_back(QStringLiteral("prompt"), QStringLiteral("consent"));
    }
    // setQuery replaces a query already present in the configured address. The items are escaped
    // beforehand, so two scopes "a" and "b" travel as "a%20b".
    url.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
    if (!url.isValid())
        throw OAuthError::invalidConfiguration();
    return url;
}

// Fields keep their order and repeated keys are kept. For example, {"a", "x y"} and {"b", "1&2"}
// give "a=x%20y&b=1%262", so a value cannot split into further fields.
QByteArray OAuthManager::formBody(const std::vector<std::pair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += escaped(key) + '=' + escaped(value);
    }
    return body;
}

OAuthTokens OAuthManager::startOAuthFlow(OAuthProvider provider)
{
    const OAuthConfig& config = configOf(provider);
    auto flow = std::make_shared<Flow>();
    flow->verifier = OAuthPKCE::generateCodeVerifier();
    // The callback's state is compared with this text case-sensitively, so the address must carry
    // it in the same upper-case form.
    flow->state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QUrl url
        = authorizationURL(provider, config, flow->state, OAuthPKCE::generateCodeChallenge(flow->verifier));

    // The slot holds one flow: the earlier caller must not wait for ever.
    cancelPendingAuth();
    auto listener = std::make_shared<LocalOAuthServer>(m_environment.port);
    // Listening starts before the page is opened, because a browser that is already signed in may
    // redirect at once.
    listener->listen();
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pending = flow;
        m_shared->localServer = listener;
        m_shared->listeners.push_back(listener);
        // The thread uses the manager through this, which holds only because the destructor joins
        // it before the members go.
        m_threads.emplace_back([this, shared = m_shared, flow, listener, provider] {
            std::variant<OAuthTokens, std::exception_ptr> outcome;
            try {
                const auto [code, state] = listener->waitForCallback(m_environment.callbackTimeout);
                // An answer with another state does not belong to this flow, so its code is
                // dropped before any token request.
                if (state != flow->state)
                    throw OAuthError::invalidState();
                outcome = exchangeCodeForTokens(provider, code, flow->verifier);
            } catch (...) {
                // An exception leaving the thread would end the process. It is kept here instead
                // and rethrown on the caller's own thread.
                outcome = std::current_exception();
            }
            if (shared->takeOut(flow))
                flow->resume(std::move(outcome));
            // The listener is removed whether or not the flow was still pending, since a cancelled
            // flow's listener also stays in the list until its thread gets here.
            std::lock_guard lock(shared->mutex);
            std::erase(shared->listeners, listener);
        });
    }
    if (m_environment.openUrl)
        m_environment.openUrl(url);

    std::unique_lock lock(flow->mutex);
    // This wait has no limit of its own: it ends through the thread's outcome, where
    // callbackTimeout is applied, or through cancelPendingAuth.
    flow->done.wait(lock, [&] { return flow->result.has_value(); });
    if (auto* error = std::get_if<std::exception_ptr>(&*flow->result))
        std::rethrow_exception(*error);
    return std::get<OAuthTokens>(*flow->result);
}

// The Flow leaves the slot under the lock and is resumed outside it. The thread's later takeOut
// then fails, so its outcome is discarded; with nothing pending this does nothing.
void OAuthManager::cancelPendingAuth()
{
    std::shared_ptr<Flow> flow;
    {
        std::lock_guard lock(m_shared->mutex);
        flow = std::exchange(m_shared->pending, nullptr);
        m_shared->localServer.reset();
    }
    if (flow)
        flow->resume(std::make_exception_ptr(OAuthError::cancelled()));
}

// Called on the listener's thread. The redirect URI must equal the one in the authorisation
// request, so both are read from the same config.
OAuthTokens OAuthManager::exchangeCodeForTokens(OAuthProvider provider, const QString& code,
                                                const QString& verifier)
{
    const OAuthConfig& config = configOf(provider);
    return tokenRequest(provider,
                        {{QStringLiteral("client_id"), config.clientId},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("code_verifier"), verifier},
                         {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                         {QStringLiteral("redirect_uri"), config.redirectURI}},
                        std::nullopt);
}

OAuthTokens OAuthManager::refreshToken(OAuthProvider provider, const QString& refreshToken)
{
    const OAuthConfig& config = configOf(provider);
    // The token in use is also passed as the one to keep, since a provider may leave it out of a
    // refresh answer.
    return tokenRequest(provider,
                        {{QStringLiteral("client_id"), config.clientId},
                         {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                         {QStringLiteral("refresh_token"), refreshToken}},
                        refreshToken);
}

OAuthTokens OAuthManager::tokenRequest(OAuthProvider provider,
                                       std::vector<std::pair<QString, QString>> fields,
                                       const std::optional<QString>& keepRefreshToken)
{
    const OAuthConfig& config = configOf(provider);
    if (config.clientSecret)
        fields.emplace_back(QStringLiteral("client_secret"), *config.clientSecret);
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(config.tokenURL, QUrl::StrictMode);
    if (!request.url.isValid() || request.url.host().isEmpty())
        throw OAuthError::invalidConfiguration();
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = formBody(fields);
    request.totalTimeout = std::chrono::seconds(60);
    HttpBufferSink sink;
    // A null http or clock selects the shared one. A given object is used by pointer and must
    // outlive the manager.
    HttpClient& http = m_environment.http ? *m_environment.http : HttpClient::shared();
    const HttpResponse response = http.send(request, sink);
    // Other success codes count as failures too: a 204 becomes a serverError.
    if (response.statusCode != 200)
        throw OAuthError::serverError(response.statusCode, decodeStrictUtf8(sink.bytes()));
    const Clock& clock = m_environment.clock ? *m_environment.clock : Clock::system();
    return OAuthTokens::fromAnswer(sink.bytes(), keepRefreshToken, clock.wallNow());
}
