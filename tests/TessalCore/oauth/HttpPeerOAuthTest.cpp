/*
 * Drives whole sign-in flows of OAuthManager over real sockets, with the shared test peer as token
 * endpoint and the loopback listener as the target of the redirect. The manager hands the
 * authorisation address to the fixture's `opened`, which a test sets before the flow starts. In
 * the usual case that calls grant(), which stores the PKCE challenge for the peer, sends the
 * redirect and keeps the page it gets in `answered`. The port found in SetUp ties it together:
 * configurations, listener and redirect all use it. What the peer received is judged by the tokens
 * it returns or by its access log.
 */
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/oauth/LocalOAuthServer.h"
#include "TessalCore/oauth/OAuthError.h"
#include "TessalCore/oauth/OAuthManager.h"
#include "TessalCore/runtime/Clock.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PeerRequired.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace httpPeerOAuthTest {

namespace {

// A TCP connection to the listener, as a browser opens one.
class Connection
{
public:
    // A failed socket() gives -1, on which connect() fails too, so isConnected() covers both
    // steps.
    explicit Connection(quint16 port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(m_fd); }
    bool isConnected() const { return m_connected; }

    // Sends a request and reads the answer to its end.
    QByteArray request(const QByteArray& bytes)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise
        // SIGPIPE would end the whole test program.
        [[maybe_unused]] const ssize_t sent
            = ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        QByteArray answer;
        char buffer[4096];
        // recv() gives 0 once the server closes and -1 on an error. The loop depends on one of
        // these: a server that answered and kept the connection open would block the test here.
        for (ssize_t got; (got = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, got);
        return answer;
    }

private:
    int m_fd;
    bool m_connected = false;
};

QString accessLog()
{
    // The log lies beside the document root, not in it: a root of /x/www gives
    // /x/www/../access.log.
    return QDir(test::HttpPeer::shared().documentRoot()).absoluteFilePath(QStringLiteral("../access.log"));
}

QByteArray loggedRequests()
{
    QFile log(accessLog());
    // A log that can't be opened reads as empty and so counts as no requests.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

qsizetype tokenRequestsLogged()
{
    return loggedRequests().count("POST /cgi/oauth-token");
}

// The fake authorisation server and the browser in one: it reads the
// authorisation address, leaves the PKCE challenge where the token
// endpoint looks for it, and requests the redirect as the provider would.
class HttpPeerOAuth : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!peer.isRunning())
            QM_PEER_DID_NOT_START(peer.failure());
        // grant() writes its challenge files here, and opening a QFile for writing doesn't create
        // missing folders.
        QDir().mkpath(peer.documentRoot() + QStringLiteral("/oauth"));
        http = std::make_unique<HttpClient>(HttpClient::Configuration{peer.caCertificate()});
        // The system picks a free port for the listener first.
        LocalOAuthServer probe(0);
        probe.listen();
        // Configurations carry the port in their redirect address, so it must be known before a
        // manager exists. The probe goes out of scope as SetUp ends, which leaves the number for
        // the listener under test.
        port = probe.port();
    }

    // The blank in the client id makes the flow encode it. Another `tokenPath` sends the token
    // request to a different script of the peer, as the status test does.
    OAuthConfig config(const QString& tokenPath = QStringLiteral("/cgi/oauth-token")) const
    {
        return {QStringLiteral("client id"),
                std::nullopt,
                peer.https(QStringLiteral("/oauth/authorize")).toString(),
                peer.https(tokenPath).toString(),
                oauthRedirectURI(port),
                {QStringLiteral("files")}};
    }

    // The manager keeps plain pointers to the fixture's clock and HTTP client and a callback
    // holding `this`, so it must not outlive the fixture; the tests hold it in a local variable.
    std::unique_ptr<OAuthManager> manager(OAuthConfigTable table,
                                          std::chrono::milliseconds timeout = std::chrono::minutes(5))
    {
        OAuthManager::Environment environment;
        environment.port = port;
        environment.callbackTimeout = timeout;
        environment.clock = &clock;
        environment.http = http.get();
        // Reads `opened` when the address is opened, not now, so a test may set it before or after
        // making the manager. Starting a flow with it unset would throw std::bad_function_call.
        environment.openUrl = [this](const QUrl& url) { opened(url); };
        return std::make_unique<OAuthManager>(std::move(table), std::move(environment));
    }

    // The redirect of an authorisation that the user granted.
    QByteArray redirect(const QString& code, const QString& state) const
    {
        // Encoding keeps the code in one query item: "c+o&d=e/1 x" travels as
        // c%2Bo%26d%3De%2F1%20x. Sent raw, its "&" would start a new item and its blank would end
        // the target.
        return "GET /oauth/callback?code=" + code.toUtf8().toPercentEncoding()
            + "&state=" + state.toUtf8().toPercentEncoding() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // The challenge must be on disk before the redirect goes out, because the redirect sets off
    // the token request that is checked against it. The file is named by the SHA-256 of the code
    // in hex, since a code may hold "/" and other characters unfit for a file name. Without
    // `state` the one from the address is returned, as an honest provider does. A failed ASSERT
    // leaves only this function, not the calling test.
    void grant(const QUrl& url, const QString& code, std::optional<QString> state = std::nullopt)
    {
        const QUrlQuery query(url);
        QFile challenge(peer.documentRoot() + QStringLiteral("/oauth/")
                        + QString::fromLatin1(
                            QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex()));
        ASSERT_TRUE(challenge.open(QIODevice::WriteOnly));
        challenge.write(query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded).toUtf8());
        // Flushes the challenge; still buffered, it would be missing when the token endpoint reads
        // the file.
        challenge.close();
        Connection browser(port);
        ASSERT_TRUE(browser.isConnected());
        answered = browser.request(redirect(
            code, state.value_or(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded))));
    }

    // The token requests logged once the server has logged every request
    // made before: it logs each one after answering it, so one more request
    // is answered and then looked for in the log.
    qsizetype settledTokenRequests()
    {
        // Static, so the count goes on across tests that share one log. A mark used twice would be
        // found at once from its earlier request and prove nothing.
        static int probes = 0;
        const QString mark = QStringLiteral("settled=%1").arg(++probes);
        HttpBufferSink sink;
        HttpRequest probe;
        probe.url = peer.https(QStringLiteral("/hello.txt"));
        probe.url.setQuery(mark);
        http->send(probe, sink);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!loggedRequests().contains(mark.toLatin1()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Fails the test on a timeout but still lets the count be returned.
        EXPECT_TRUE(loggedRequests().contains(mark.toLatin1()))
            << "the server never logged " << qPrintable(mark);
        return tokenRequestsLogged();
    }

    test::HttpPeer& peer = test::HttpPeer::shared();
    std::unique_ptr<HttpClient> http;
    // The expiry is compared with wallNow() plus 3600 seconds exactly, which needs a clock that
    // doesn't run on between the exchange and the check.
    ManualClock clock;
    quint16 port = 0;
    std::function<void(const QUrl&)> opened;
    QByteArray answered;
};

// Returns the OAuthError that `work` throws; other exceptions pass through to GoogleTest. If
// nothing is thrown, ADD_FAILURE fails the test even where the caller expects
// invalidConfiguration(), the value returned then.
template <typename Work> OAuthError failureOf(Work work)
{
    try {
        work();
    } catch (const OAuthError& error) {
        return error;
    }
    ADD_FAILURE() << "no failure";
    return OAuthError::invalidConfiguration();
}

TEST_F(HttpPeerOAuth, ExchangesACodeCheckedByItsProofAndRefreshesWithSpecialCharactersIntact)
{
    // Holds the characters that form encoding must escape; the token "access for " plus this code
    // shows that it arrived unchanged.
    const QString code = QStringLiteral("c+o&d=e/1 x");
    opened = [&](const QUrl& url) { grant(url, code); };
    auto flows = manager({{OAuthProvider::oneDrive, config()}});
    const OAuthTokens tokens = flows->startOAuthFlow(OAuthProvider::oneDrive);
    EXPECT_EQ(tokens.accessToken, QStringLiteral("access for ") + code);
    EXPECT_EQ(tokens.refreshToken, QStringLiteral("r+f&r=e/sh"));
    EXPECT_EQ(tokens.expiresAt, clock.wallNow().addSecs(3600));
    // The port is chosen at run time, so a scope equal to the redirect address shows that the
    // address reached the token endpoint.
    EXPECT_EQ(tokens.scope, oauthRedirectURI(port));
    EXPECT_TRUE(answered.contains("Authorization Successful"));

    const OAuthTokens fresh = flows->refreshToken(OAuthProvider::oneDrive, *tokens.refreshToken);
    EXPECT_EQ(fresh.accessToken, QStringLiteral("refreshed r+f&r=e/sh"));
    // After a refresh the caller still has a refresh token, equal to the one it sent.
    EXPECT_EQ(fresh.refreshToken, tokens.refreshToken);
}

TEST_F(HttpPeerOAuth, AVerifierOtherThanTheChallengedOneGetsNoTokens)
{
    // Swaps in a challenge that doesn't belong to the manager's verifier but leaves the state
    // alone. The redirect is therefore accepted, and the refusal comes from the token endpoint as
    // a server error.
    opened = [&](const QUrl& url) {
        QUrl forged = url;
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("code_challenge"));
        query.addQueryItem(QStringLiteral("code_challenge"),
                           QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        forged.setQuery(query);
        grant(forged, QStringLiteral("forged"));
    };
    auto flows = manager({{OAuthProvider::dropbox, config()}});
    EXPECT_EQ(failureOf([&] { flows->startOAuthFlow(OAuthProvider::dropbox); }).kind(),
              OAuthError::Case::serverError);
}

TEST_F(HttpPeerOAuth, AWrongStateSendsNoTokenRequest)
{
    opened = [&](const QUrl& url) { grant(url, QStringLiteral("code"), QStringLiteral("other")); };
    auto flows = manager({{OAuthProvider::dropbox, config()}});
    // Settled first as well: a token request of an earlier test that was logged late would
    // otherwise count as a new one.
    const qsizetype before = settledTokenRequests();
    EXPECT_EQ(failureOf([&] { flows->startOAuthFlow(OAuthProvider::dropbox); }), OAuthError::invalidState());
    EXPECT_EQ(settledTokenRequests(), before);
}

TEST_F(HttpPeerOAuth, AConnectionThatSendsNothingDoesNotKeepTheRedirectOut)
{
    // Declared outside the callback so that the idle connection stays open through the whole flow.
    // It connects before the browser does, so a listener that served one connection to its end
    // before the next would hang on it.
    std::unique_ptr<Connection> silent;
    opened = [&](const QUrl& url) {
        silent = std::make_unique<Connection>(port);
        grant(url, QStringLiteral("after silence"));
    };
    auto flows = manager({{OAuthProvider::googleDrive, config()}});
    EXPECT_EQ(flows->startOAuthFlow(OAuthProvider::googleDrive).accessToken,
              QStringLiteral("access for after silence"));
}

TEST_F(HttpPeerOAuth, AStatusOtherThan200IsAServerError)
{
    // A refresh opens no browser, so `opened` stays unset. 201 is a success in HTTP, yet only 200
    // is accepted, and the error text carries both the status and the body.
    auto flows
        = manager({{OAuthProvider::oneDrive, config(QStringLiteral("/cgi/answer?status=201&body=made"))}});
    EXPECT_EQ(failureOf([&] {
                  flows->refreshToken(OAuthProvider::oneDrive, QStringLiteral("r"));
              }).errorDescription(),
              QStringLiteral("Server error 201: made"));
    // Only oneDrive is in the table, so a refresh for dropbox has no configuration to use.
    EXPECT_EQ(failureOf([&] { flows->refreshToken(OAuthProvider::dropbox, QStringLiteral("r")); }),
              OAuthError::invalidConfiguration());
}

TEST_F(HttpPeerOAuth, TimesOutAndFreesThePort)
{
    opened = [](const QUrl&) {};
    // A timeout of zero runs out without a redirect, so the test doesn't have to wait.
    auto flows = manager({{OAuthProvider::dropbox, config()}}, std::chrono::milliseconds(0));
    EXPECT_EQ(failureOf([&] { flows->startOAuthFlow(OAuthProvider::dropbox); }),
              OAuthError::callbackTimeout());
    // The manager must be gone before the port is bound again; listen() throws if the port is
    // still held.
    flows.reset();
    LocalOAuthServer again(port);
    again.listen();
    EXPECT_EQ(again.address(), QStringLiteral("127.0.0.1"));
}

TEST_F(HttpPeerOAuth, CancelEndsTheCallerAtOnceAndTheLateRedirectIsStillAnswered)
{
    // Declared before the callback that uses it and filled before the flow starts, since the
    // cancel comes from inside startOAuthFlow().
    std::unique_ptr<OAuthManager> flows;
    QUrl asked;
    opened = [&](const QUrl& url) {
        asked = url;
        flows->cancelPendingAuth();
    };
    flows = manager({{OAuthProvider::dropbox, config()}});
    EXPECT_TRUE(failureOf([&] { flows->startOAuthFlow(OAuthProvider::dropbox); }).isCancel());
    // The caller already has its cancel error, but the browser may still follow the redirect. It
    // gets a page instead of a refused connection, so the listener has to outlast the cancelled
    // call.
    grant(asked, QStringLiteral("late"));
    EXPECT_TRUE(answered.contains("Authorization Successful"));
}

TEST_F(HttpPeerOAuth, ASecondListenerCannotBindWhileTheFirstHoldsThePort)
{
    LocalOAuthServer first(port);
    first.listen();
    EXPECT_EQ(first.address(), QStringLiteral("127.0.0.1"));
    LocalOAuthServer second(port);
    EXPECT_EQ(failureOf([&] { second.listen(); }).errorDescription(),
              QStringLiteral("Authorization failed: Failed to bind to port %1").arg(port));
}

struct QueryCase
{
    OAuthProvider provider;
    QStringList keys;
    QString scope;
};

void PrintTo(const QueryCase& c, std::ostream* os)
{
    *os << toRaw(c.provider).toStdString();
}

// The fixture isn't a TestWithParam, so the parameter comes in through WithParamInterface.
class HttpPeerOAuthQuery : public HttpPeerOAuth, public ::testing::WithParamInterface<QueryCase>
{
};

// The order of the items and the scopes of each drive, on hosts that are
// settings; the provider refuses at once.
TEST_P(HttpPeerOAuthQuery, AsksForTheDrivesScopesInOrder)
{
    const QueryCase& c = GetParam();
    OAuthSettings settings;
    const OAuthSettings::Drive drive{QStringLiteral("app id"), QStringLiteral("https://auth.test"),
                                     QStringLiteral("https://token.test")};
    // All drives share the same values, so the cases differ only in what the provider itself adds.
    settings.googleDrive = settings.oneDrive = settings.dropbox = drive;
    settings.googleScopeOrigin = QStringLiteral("https://scopes.test");
    QUrl asked;
    opened = [&](const QUrl& url) {
        asked = url;
        // Answers without grant(): a refusal needs no stored challenge, and the flow ends before
        // the token host would be asked.
        Connection browser(port);
        answered = browser.request("GET /oauth/callback?error=access_denied HTTP/1.1\r\n\r\n");
    };
    auto flows = manager(standardOAuthConfigs(settings, port));
    EXPECT_EQ(failureOf([&] { flows->startOAuthFlow(c.provider); }).errorDescription(),
              QStringLiteral("Authorization failed: access_denied"));
    QStringList keys;
    for (const auto& item : QUrlQuery(asked).queryItems())
        keys << item.first;
    EXPECT_EQ(keys, c.keys);
    const QUrlQuery query(asked);
    // A missing item reads as an empty string, which is how the dropbox case expects no scope.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), c.scope);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              oauthRedirectURI(port));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded),
              QStringLiteral("app id"));
    // Checked on the encoded address, where the blank must appear as %20.
    EXPECT_TRUE(asked.toEncoded().contains("client_id=app%20id"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")).size(), 36);
}

const QStringList kCommon{"client_id", "redirect_uri",   "response_type",
                          "state",     "code_challenge", "code_challenge_method"};

INSTANTIATE_TEST_SUITE_P(
    Table, HttpPeerOAuthQuery,
    ::testing::Values(
        QueryCase{
            OAuthProvider::googleDrive, kCommon + QStringList{"scope", "access_type", "prompt"},
            QStringLiteral("https://scopes.test/auth/drive.file https://scopes.test/auth/drive.readonly")},
        QueryCase{OAuthProvider::oneDrive, kCommon + QStringList{"scope"},
                  QStringLiteral("Files.ReadWrite.All User.Read offline_access")},
        QueryCase{OAuthProvider::dropbox, kCommon + QStringList{"token_access_type"}, QString()}),
    [](const auto& info) { return toRaw(info.param.provider).toStdString(); });

}  // namespace

}  // namespace httpPeerOAuthTest
