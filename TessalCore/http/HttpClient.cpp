/*
 * Carries a request through redirects and authentication challenges to the response the caller
 * sees. send() keeps the current step in a Hop and runs two loops: the outer one turns once per
 * hop, the inner one once per attempt at it. exchange() makes one attempt on a pooled or new
 * connection and hands the response head to the route lambda, which decides whether the body goes
 * to the sink or the attempt leads to an authenticated retry or a redirect. Authenticators that
 * worked are shared between threads under m_authMutex, while the Hop is local to the call.
 */
#include "TessalCore/http/HttpClient.h"

#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpAuthChallenge.h"
#include "TessalCore/http/HttpBodySink.h"
#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/http/HttpConnection.h"
#include "TessalCore/http/HttpConnectionPool.h"
#include "TessalCore/http/HttpCookieJar.h"
#include "TessalCore/http/HttpExchange.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/HttpResponseParser.h"
#include "TessalCore/http/HttpWait.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/http/TlsContext.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <algorithm>

// What the next attempt sends, rewritten in place by each redirect. The initialiser in send()
// depends on this member order. bodySource is borrowed from the request, which outlives the call;
// when it is null, body is used.
struct HttpClient::Hop
{
    QByteArray method;
    QUrl url;
    HttpOrigin origin;
    QByteArray target;
    HttpHeaders headers;
    QByteArray body;
    HttpBodySource* bodySource = nullptr;
};

namespace {

using Code = NetworkError::Code;

// Fields that only the client writes: a caller's own would contradict how
// the client frames the request.
const QByteArrayView kClientFields[] = {"host", "content-length", "transfer-encoding", "connection"};
// Fields that describe what is asked for, not who asks: the only ones that
// follow a redirect to another origin. Every other field stays behind, so a
// credential under any name (Authorization, Cookie, x-amz-security-token,
// X-Auth-Token, a signature) never reaches a server it was not meant for.
const QByteArrayView kCrossOriginFields[] = {"accept",        "accept-encoding",     "accept-language",
                                             "cache-control", "content-language",    "content-type",
                                             "if-match",      "if-modified-since",   "if-none-match",
                                             "if-range",      "if-unmodified-since", "pragma",
                                             "range",         "user-agent"};

HttpHeaders crossOriginFields(const HttpHeaders& headers)
{
    HttpHeaders kept;
    for (const HttpHeaders::Field& field : headers.fields()) {
        if (std::any_of(
                std::begin(kCrossOriginFields), std::end(kCrossOriginFields),
                [&](QByteArrayView name) { return name.compare(field.name, Qt::CaseInsensitive) == 0; }))
            kept.add(field.name, field.value);
    }
    return kept;
}

// Other 3xx codes, such as 300 and 304, reach the caller like any final response.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QByteArray targetOf(const QUrl& url)
{
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // The request line needs a path even when the URL has none: what is left as "?x=1" becomes
    // "/?x=1".
    if (target.isEmpty() || target.startsWith('?'))
        target.prepend('/');
    return target;
}

[[noreturn]] void refuse(const QString& host, const QString& why)
{
    throw NetworkError(Code::invalidRequest, host, why);
}

// Runs on the complete field list of each attempt before a connection is taken, so cookies and the
// Authorization value are checked along with the caller's fields. A line break let through here
// would start a new header line or end the head early.
void checkFields(const QByteArray& method, const QByteArray& target, const HttpHeaders& headers,
                 const QString& host)
{
    if (!HttpHeaders::isValidName(method))
        refuse(host, QStringLiteral("the method \"%1\" is not a token").arg(QString::fromLatin1(method)));
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and count as
    // control characters.
    if (std::any_of(target.begin(), target.end(),
                    [](char c) { return uchar(c) <= 0x20 || uchar(c) == 0x7f; }))
        refuse(host, QStringLiteral("the target holds a space or a control character"));
    for (const HttpHeaders::Field& field : headers.fields()) {
        const QString name = QString::fromLatin1(field.name);
        if (!HttpHeaders::isValidName(field.name))
            refuse(host, QStringLiteral("the header name \"%1\" is not a token").arg(name));
        if (!HttpHeaders::isValidValue(field.value))
            refuse(host,
                   QStringLiteral("the header %1 holds a line break or another control character").arg(name));
        for (QByteArrayView reserved : kClientFields) {
            if (reserved.compare(field.name, Qt::CaseInsensitive) == 0)
                refuse(host, QStringLiteral("the header %1 is the client's own").arg(name));
        }
    }
}

// Joins the jar's cookies to a Cookie field set by the caller: "a=1" and "b=2" from the jar give
// "a=1; b=2".
void addCookies(HttpHeaders& headers, const QByteArray& cookies)
{
    if (cookies.isEmpty())
        return;
    const QByteArray own = headers.value("Cookie");
    headers.set("Cookie", own.isEmpty() ? cookies : own + "; " + cookies);
}

// Resolves a relative Location against the current URL: "../c" from the path /a/b/d gives /a/c. On
// nullopt, send() delivers the redirect response itself instead of following it.
std::optional<QUrl> redirectTarget(const QUrl& from, const QByteArray& location)
{
    if (location.isEmpty())
        return std::nullopt;
    QUrl to = from.resolved(QUrl::fromEncoded(location));
    to.setFragment(QString());
    if (!to.isValid() || !HttpOrigin::fromUrl(to))
        return std::nullopt;
    return to;
}

// The password is part of the key: an answer that worked for one password
// must not let another one in on the same user's name.
QString originKey(const HttpOrigin& origin, const HttpCredentials& credentials)
{
    // User and password go in through one arg() call, which replaces both at once; with two calls,
    // a user name holding "%5" would have the password put into it.
    return QStringLiteral("%1://%2:%3\n%4\n%5")
        .arg(origin.scheme, origin.host)
        .arg(origin.port)
        .arg(credentials.user, credentials.password);
}

// Lets the transfer token of the calling thread abort the request.
class TokenBinding
{
public:
    explicit TokenBinding(const std::shared_ptr<HttpAbort>& abort)
        : m_token(TransferCancellationToken::current())
    {
        // The callback holds its own reference to the abort, which therefore lives as long as the
        // registration.
        if (m_token)
            m_token->registerCancel([abort] { abort->abort(); });
    }
    ~TokenBinding()
    {
        // This also runs when send() throws, so the token does not keep a callback for a request
        // that has ended.
        if (m_token)
            m_token->unregisterCancel();
    }
    TokenBinding(const TokenBinding&) = delete;
    TokenBinding& operator=(const TokenBinding&) = delete;

private:
    std::shared_ptr<TransferCancellationToken> m_token;
};

}  // namespace

HttpClient::HttpClient()
    : HttpClient(Configuration{})
{
}

HttpClient::HttpClient(const Configuration& configuration)
    : m_tls(std::make_unique<TlsContext>(configuration.extraCaCertificates))
    , m_pool(std::make_unique<HttpConnectionPool>(configuration.idleConnectionsPerOrigin))
{
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared()
{
    static HttpClient client;
    return client;
}

HttpResponse HttpClient::send(const HttpRequest& request, HttpBodySink& sink)
{
    const std::optional<HttpOrigin> origin = HttpOrigin::fromUrl(request.url);
    if (!origin)
        refuse(request.url.host(),
               QStringLiteral("only http and https URLs can be fetched, not \"%1\"")
                   .arg(request.url.toDisplayString(QUrl::RemoveUserInfo)));
    const std::shared_ptr<HttpAbort> abort = request.abort ? request.abort : std::make_shared<HttpAbort>();
    const TokenBinding binding(abort);
    HttpWait wait(*abort, request.idleTimeout, request.totalTimeout, origin->host);

    Hop hop{request.method,          request.url,     *origin,
            targetOf(request.url),   request.headers, request.body,
            request.bodySource.get()};
    for (int redirects = 0;;) {
        wait.setHost(hop.origin.host);
        // Credentials apply while the hop is at their own origin. Testing this per hop leaves them
        // behind on a redirect elsewhere and applies them again if a later one leads back.
        const HttpCredentials* credentials = request.credentials && request.credentials->origin == hop.origin
            ? &*request.credentials
            : nullptr;
        std::optional<QByteArray> authorization;
        if (credentials)
            authorization = rememberedAuthorization(hop, *credentials);
        // Set once this hop has answered a challenge, which limits it to one answer. An
        // authorization sent ahead does not count, so if the server rejects a stale one, its new
        // challenge is still answered.
        std::optional<HttpAuthenticator> answering;
        for (;;) {
            enum class Next { deliver, answer, redirect } next = Next::deliver;
            std::optional<HttpAuthenticator> challengeAnswer;
            QUrl redirectUrl;
            // Returning null keeps the body of an intermediate response out of the caller's sink,
            // whose begin() is then not called.
            const Route route = [&](const HttpResponseParser& head) -> HttpBodySink* {
                const int status = head.statusCode();
                // Cookies are taken from intermediate responses too, so one set along with a
                // redirect is there for the next hop.
                if (request.cookies)
                    request.cookies->store(hop.url, head.headers().values("Set-Cookie"));
                if (status == 401 && credentials && !answering) {
                    challengeAnswer = HttpAuthenticator::choose(
                        HttpAuthChallenge::parse(head.headers().values("WWW-Authenticate")), *credentials);
                    if (challengeAnswer) {
                        next = Next::answer;
                        return nullptr;
                    }
                }
                // With maxRedirects at 0 the redirect is delivered as it is. redirects counts
                // those already followed: with a limit of 5, the sixth finds 5 >= 5 and throws.
                if (isRedirect(status) && request.maxRedirects > 0) {
                    if (std::optional<QUrl> to = redirectTarget(hop.url, head.headers().value("Location"))) {
                        if (redirects >= request.maxRedirects)
                            throw NetworkError(Code::tooManyRedirects, hop.origin.host,
                                               QStringLiteral("more than %1").arg(request.maxRedirects));
                        redirectUrl = *to;
                        next = Next::redirect;
                        return nullptr;
                    }
                }
                sink.begin(status, head.headers());
                return &sink;
            };

            // A fresh copy for each attempt keeps the Authorization and Cookie values added below
            // from carrying over to a retry or another hop.
            HttpHeaders headers = hop.headers;
            if (authorization)
                headers.set("Authorization", *authorization);
            if (request.cookies)
                addCookies(headers, request.cookies->cookieHeader(hop.url));
            checkFields(hop.method, hop.target, headers, hop.origin.host);
            QByteArray head
                = hop.method + ' ' + hop.target + " HTTP/1.1\r\nHost: " + hop.origin.hostHeader() + "\r\n";
            for (const HttpHeaders::Field& field : headers.fields())
                head += field.name + ": " + field.value + "\r\n";
            if (hop.bodySource) {
                // A negative size means that the length is not known beforehand, so the body goes
                // out chunked; 0 gives "Content-Length: 0".
                const qint64 size = hop.bodySource->size();
                head += size < 0 ? QByteArray("Transfer-Encoding: chunked\r\n")
                                 : "Content-Length: " + QByteArray::number(size) + "\r\n";
            } else if (!hop.body.isEmpty() || hop.method == "POST" || hop.method == "PUT"
                       || hop.method == "PATCH") {
                head += "Content-Length: " + QByteArray::number(hop.body.size()) + "\r\n";
            }
            head += "\r\n";

            HttpResponse response = exchange(hop, head, wait, route);
            if (next == Next::answer) {
                answering = std::move(challengeAnswer);
                // The answer is computed for this method and target, which a Digest answer covers,
                // and the same hop then goes out again.
                authorization = answering->authorization(hop.method, hop.target);
                continue;
            }
            // A 401 that gets this far is final: the answer failed or no challenge could be met,
            // so any remembered one is forgotten. Another status after an answer, a redirect
            // included, is taken to mean that it worked.
            if (credentials && response.statusCode == 401)
                remember(hop, *credentials, std::nullopt);
            else if (credentials && answering)
                remember(hop, *credentials, answering);
            if (next == Next::redirect) {
                ++redirects;
                const std::optional<HttpOrigin> to = HttpOrigin::fromUrl(redirectUrl);
                // The reduced list replaces the hop's own, so a later redirect back to the first
                // origin does not restore the dropped fields.
                if (*to != hop.origin)
                    hop.headers = crossOriginFields(hop.headers);
                const int status = response.statusCode;
                // A POST answered with 301, 302 or 303 becomes a GET without a body. A PUT
                // answered with 302, or any method answered with 307 or 308, is repeated as it
                // was.
                if ((status == 303 && hop.method != "HEAD")
                    || ((status == 301 || status == 302) && hop.method == "POST")) {
                    hop.method = "GET";
                    hop.body.clear();
                    hop.bodySource = nullptr;
                    hop.headers.remove("Content-Type");
                }
                hop.url = redirectUrl;
                hop.origin = *to;
                hop.target = targetOf(redirectUrl);
                // Leaves the inner loop, so that the outer one chooses credentials and
                // authorization afresh for the new hop.
                break;
            }
            response.url = hop.url;
            return response;
        }
    }
}

// Makes one attempt and returns the connection to the pool if it can carry another request. When
// the exchange throws, the connection is still owned here and is closed on the way out, so a
// half-finished response cannot leave bytes for the next request.
HttpResponse HttpClient::exchange(const Hop& hop, const QByteArray& head, const HttpWait& wait,
                                  const Route& route)
{
    for (bool retried = false;;) {
        std::unique_ptr<HttpConnection> connection = m_pool->take(hop.origin);
        const bool reused = connection != nullptr;
        if (!connection) {
            connection = HttpConnection::open(hop.origin, *m_tls, wait);
            ++m_connectionsOpened;
        }
        HttpExchange exchange(*connection, wait);
        try {
            HttpExchange::Outcome outcome
                = exchange.run(head, hop.body, hop.bodySource, hop.method == "HEAD", route);
            if (outcome.reusable)
                m_pool->put(std::move(connection));
            return outcome.response;
        } catch (const NetworkError&) {
            // The server closed a kept-alive connection while it waited; the
            // request never reached it, so it goes again, once, on a new one.
            if (reused && !retried && exchange.failedBeforeResponse()) {
                retried = true;
                continue;
            }
            throw;
        }
    }
}

// Computes the value per request, since a Digest answer depends on method and target. The lock is
// held meanwhile because threads share the stored authenticator.
std::optional<QByteArray> HttpClient::rememberedAuthorization(const Hop& hop,
                                                              const HttpCredentials& credentials)
{
    std::lock_guard lock(m_authMutex);
    const auto found = m_authenticators.find(originKey(hop.origin, credentials));
    if (found == m_authenticators.end())
        return std::nullopt;
    return found->second.authorization(hop.method, hop.target);
}

void HttpClient::remember(const Hop& hop, const HttpCredentials& credentials,
                          const std::optional<HttpAuthenticator>& authenticator)
{
    std::lock_guard lock(m_authMutex);
    const QString key = originKey(hop.origin, credentials);
    // Erased first because emplace() leaves an existing entry unchanged; without an authenticator
    // this simply forgets the old one.
    m_authenticators.erase(key);
    if (authenticator)
        m_authenticators.emplace(key, *authenticator);
}
