/*
 * Carries one token from sign-in to a working provider and proves it with a real read. The order
 * matters: a port is chosen, the configs and the callback are built with it, openUrl plays the
 * redirect during startOAuthFlow, and the tokens then become the provider's credentials. Flow and
 * provider share one manual clock, so both measure the token's expiry against the same time.
 */
#include "TessalCore/cloud/DropboxProvider.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/oauth/LocalOAuthServer.h"
#include "TessalCore/oauth/OAuthManager.h"
#include "TessalCore/runtime/Clock.h"

#include "tests/support/DropboxFakePeer.h"
#include "tests/support/PeerRequired.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The OAuth flow with the Dropbox fake as authorisation server (its hosts are
// settings), the browser played by a plain request to the loopback
// listener; the token it yields connects a provider.
TEST(DropboxFakeOAuth, AFlowsTokenConnectsTheAccount)
{
    auto& fake = test::DropboxFakePeer::shared();
    if (!fake.isRunning())
        QM_PEER_DID_NOT_START(fake.failure());
    fake.reset();
    // The system picks a free port for the listener first.
    const quint16 port = [] {
        // The probe is destroyed when the lambda returns, which frees the port for the flow's own
        // listener. The number is needed this early because the configs are made with it.
        LocalOAuthServer probe(0);
        probe.listen();
        return probe.port();
    }();

    OAuthSettings settings;
    settings.dropbox = {QStringLiteral("test-client"), fake.origin(), fake.origin()};
    ManualClock clock(QDateTime::currentDateTimeUtc());
    HttpClient browser;
    OAuthManager::Environment environment;
    environment.port = port;
    environment.clock = &clock;
    environment.http = &fake.client();
    environment.openUrl = [&](const QUrl& url) {
        // The state must come back unchanged, as it ties the callback to the flow that asked.
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        HttpRequest callback;
        callback.url = QUrl(QStringLiteral("http://127.0.0.1:%1/oauth/callback").arg(port));
        // The state is percent-encoded first because QUrlQuery leaves characters such as '+' as
        // they are, and a receiver may read that as a space.
        callback.url.setQuery(
            QUrlQuery{{QStringLiteral("code"), QStringLiteral("granted")},
                      {QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state))}});
        HttpBufferSink sink;
        browser.send(callback, sink);
    };
    // The environment is moved in here and must not be used again. It refers to the clock and the
    // browser, which are declared earlier and so outlive the manager.
    OAuthManager flows(standardOAuthConfigs(settings, port), std::move(environment));
    const OAuthTokens tokens = flows.startOAuthFlow(OAuthProvider::dropbox);

    CloudDriveEnvironment drive = fake.environment();
    drive.clock = &clock;
    DropboxProvider provider({QStringLiteral("dbid:test"), tokens.accessToken, tokens.refreshToken,
                              tokens.expiresAt, false},
                             drive);
    provider.connect();
    EXPECT_TRUE(provider.isConnected());
    fake.add(QStringLiteral("/hello.txt"), "hi");
    EXPECT_EQ(provider.read(QStringLiteral("/hello.txt")), QByteArray("hi"));
}

}  // namespace
