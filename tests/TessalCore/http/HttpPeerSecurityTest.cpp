#include "HttpPeerFixture.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/http/HttpAbort.h"
#include "TessalCore/http/HttpFileSink.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <future>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Code = NetworkError::Code;

class HttpPeerTlsTest : public HttpPeerFixture
{
};

// The certificate names 127.0.0.1 alone.
TEST_F(HttpPeerTlsTest, AWrongHostNameIsRefused)
{
    QUrl url = peer.https(QStringLiteral("/hello.txt"));
    url.setHost(QStringLiteral("localhost"));
    const NetworkError error = failure(request(url));
    EXPECT_EQ(error.code(), Code::serverCertificateUntrusted);
    EXPECT_EQ(error.host(), QStringLiteral("localhost"));
    EXPECT_EQ(error.detail(), QStringLiteral("hostname mismatch"));
}

TEST_F(HttpPeerTlsTest, AnUnknownCaIsRefused)
{
    HttpClient systemTrustOnly;
    const NetworkError error = failure(request(peer.https(QStringLiteral("/hello.txt"))), &systemTrustOnly);
    EXPECT_EQ(error.code(), Code::serverCertificateUntrusted);
    EXPECT_TRUE(error.detail().contains(QStringLiteral("issuer"))) << error.what();
}

// Names a CA file as the system's trust store (OpenSSL reads SSL_CERT_FILE
// when it reads the system store) until it goes.
class ScopedSystemCaFile
{
public:
    explicit ScopedSystemCaFile(const QString& path)
        : m_had(qEnvironmentVariableIsSet("SSL_CERT_FILE"))
        , m_previous(qgetenv("SSL_CERT_FILE"))
    {
        qputenv("SSL_CERT_FILE", path.toLocal8Bit());
    }
    ~ScopedSystemCaFile()
    {
        if (m_had)
            qputenv("SSL_CERT_FILE", m_previous);
        else
            qunsetenv("SSL_CERT_FILE");
    }
    ScopedSystemCaFile(const ScopedSystemCaFile&) = delete;
    ScopedSystemCaFile& operator=(const ScopedSystemCaFile&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

// The system store is read when the first TLS connection needs it, not when
// the client is made, and once for connections that all start together.
TEST_F(HttpPeerTlsTest, TheSystemTrustIsReadForTheFirstTlsConnections)
{
    HttpClient systemTrustOnly;
    test::TempDir dir;
    const ScopedSystemCaFile systemCa(dir.file(QStringLiteral("ca.pem"), peer.caCertificate()));
    std::vector<std::future<QByteArray>> bodies;
    for (int i = 0; i < 4; ++i)
        bodies.push_back(std::async(std::launch::async, [&] {
            HttpBufferSink sink;
            systemTrustOnly.send(request(peer.https(QStringLiteral("/hello.txt"))), sink);
            return sink.take();
        }));
    for (std::future<QByteArray>& body : bodies)
        EXPECT_EQ(body.get(), "hello from apache\n");
}

// A chain is judged only once the system store, read on its own thread, is
// whole: a peer it names is accepted, one it does not name refused, on the
// same client, whichever connection comes first.
TEST_F(HttpPeerTlsTest, EachChainIsJudgedAgainstTheWholeSystemStore)
{
    test::TempDir dir;
    const ScopedSystemCaFile systemCa(dir.file(QStringLiteral("ca.pem"), peer.caCertificate()));
    HttpClient systemTrustOnly;
    QUrl misnamed = peer.https(QStringLiteral("/hello.txt"));
    misnamed.setHost(QStringLiteral("localhost"));
    EXPECT_EQ(failure(request(misnamed), &systemTrustOnly).code(), Code::serverCertificateUntrusted);
    HttpBufferSink sink;
    systemTrustOnly.send(request(peer.https(QStringLiteral("/hello.txt"))), sink);
    EXPECT_EQ(sink.take(), "hello from apache\n");
}

TEST_F(HttpPeerTlsTest, PlainHttpToTheTlsPortIsABadResponse)
{
    QUrl url = peer.https(QStringLiteral("/hello.txt"));
    url.setScheme(QStringLiteral("http"));
    const auto [response, body] = fetch(request(url));
    EXPECT_EQ(response.statusCode, 400);
}

struct AuthCase
{
    const char* name;
    bool tls;
    const char* path;
    bool allowBasicOverPlainHttp;
    const char* body;
};

class HttpPeerAuthTest : public HttpPeerFixture, public ::testing::WithParamInterface<AuthCase>
{
protected:
    HttpRequest authenticated(const QString& password)
    {
        const QUrl url = GetParam().tls ? peer.https(QString::fromLatin1(GetParam().path))
                                        : peer.http(QString::fromLatin1(GetParam().path));
        HttpRequest get = request(url);
        get.credentials = HttpCredentials::forUrl(url, test::HttpPeer::user(), password);
        get.credentials->allowBasicOverPlainHttp = GetParam().allowBasicOverPlainHttp;
        return get;
    }
};

TEST_P(HttpPeerAuthTest, AnswersTheChallengeRequestAfterRequest)
{
    for (int i = 0; i < 3; ++i) {
        const auto [response, body] = fetch(authenticated(test::HttpPeer::password()));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(body, GetParam().body);
    }
}

TEST_P(HttpPeerAuthTest, AWrongPasswordGetsTheRefusal)
{
    EXPECT_EQ(fetch(authenticated(QStringLiteral("wrong"))).first.statusCode, 401);
    // The right one works after it, on the same client.
    EXPECT_EQ(fetch(authenticated(test::HttpPeer::password())).first.statusCode, 200);
}

TEST_P(HttpPeerAuthTest, CredentialsOfAnotherOriginAreNotSent)
{
    HttpRequest get = authenticated(test::HttpPeer::password());
    get.credentials->origin.port = peer.echo(QString()).port();
    EXPECT_EQ(fetch(get).first.statusCode, 401);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, HttpPeerAuthTest,
    ::testing::Values(AuthCase{"DigestOverHttp", false, "/digest/secret.txt", false, "digest secret\n"},
                      AuthCase{"DigestOverHttps", true, "/digest/secret.txt", false, "digest secret\n"},
                      AuthCase{"BasicOverHttps", true, "/basic/secret.txt", false, "basic secret\n"},
                      AuthCase{"BasicOverHttpAllowed", false, "/basic/secret.txt", true, "basic secret\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpPeerCredentialTest : public HttpPeerFixture
{
};

TEST_F(HttpPeerCredentialTest, BasicOverPlainHttpIsRefusedWithoutConsent)
{
    HttpRequest get = request(peer.http(QStringLiteral("/basic/secret.txt")));
    get.credentials = credentials(get.url);
    const NetworkError error = failure(get);
    EXPECT_EQ(error.code(), Code::userAuthenticationRequired);
    EXPECT_EQ(error.host(), QStringLiteral("127.0.0.1"));
}

TEST_F(HttpPeerCredentialTest, CredentialsFollowARedirectWithinTheirOrigin)
{
    HttpRequest get = request(peer.https(QStringLiteral("/basic/moved")));
    get.credentials = credentials(get.url);
    get.maxRedirects = 2;
    const auto [response, body] = fetch(get);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.url, peer.https(QStringLiteral("/basic/secret.txt")));
    EXPECT_EQ(body, "basic secret\n");
}

// Once Apache has taken the password, the client sends it ahead on its next
// request there; that request is sent to the echo server on another origin,
// which reports every field it got.
TEST_F(HttpPeerCredentialTest, CredentialsDoNotFollowARedirectToAnotherOrigin)
{
    HttpRequest first = request(peer.https(QStringLiteral("/basic/secret.txt")));
    first.credentials = credentials(first.url);
    ASSERT_EQ(fetch(first).first.statusCode, 200);

    HttpRequest get = request(peer.https(QStringLiteral("/basic/away")));
    get.credentials = first.credentials;
    get.maxRedirects = 2;
    const auto [response, body] = fetch(get);
    EXPECT_EQ(response.url, peer.echo(QStringLiteral("/echo")));
    EXPECT_TRUE(body.contains("method GET\n")) << body.constData();
    EXPECT_FALSE(body.contains("authorization")) << body.constData();
}

// Signals once the first bytes of the body have arrived.
// The stall endpoint sends 64 KiB and then nothing. The stop waits for the
// whole burst, so what arrived does not depend on when the stop lands.
class FirstBytesSink : public HttpBodySink
{
public:
    void write(const char*, qsizetype size) override
    {
        const bool wasShort = received < kBurst;
        received += size;
        if (wasShort && received >= kBurst)
            started.set_value();
    }

    static constexpr qint64 kBurst = 65536;
    std::promise<void> started;
    qint64 received = 0;
};

class HttpPeerAbortTest : public HttpPeerFixture
{
protected:
    HttpRequest stalling()
    {
        HttpRequest stall = request(peer.echo(QStringLiteral("/stall")));
        // Far longer than the test may take: only the abort can end it.
        stall.idleTimeout = std::chrono::minutes(5);
        return stall;
    }

    // Sends request and, once its body has started, runs stop on another
    // thread; returns what send threw.
    NetworkError sendStopped(const HttpRequest& request, std::function<void()> stop, FirstBytesSink& sink)
    {
        std::thread stopper([&sink, stop] {
            sink.started.get_future().wait();
            stop();
        });
        std::optional<NetworkError> thrown;
        try {
            client->send(request, sink);
        } catch (const NetworkError& error) {
            thrown = error;
        }
        stopper.join();
        if (!thrown) {
            ADD_FAILURE() << "the stalled request ended by itself";
            return NetworkError(Code::invalidRequest, QString());
        }
        return *thrown;
    }
};

TEST_F(HttpPeerAbortTest, AbortFromAnotherThreadEndsAStalledBody)
{
    HttpRequest stall = stalling();
    stall.abort = std::make_shared<HttpAbort>();
    FirstBytesSink sink;
    const NetworkError error = sendStopped(
        stall, [abort = stall.abort] { abort->abort(); }, sink);
    EXPECT_EQ(error.code(), Code::cancelled);
    EXPECT_EQ(error.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(sink.received, 65536);
}

TEST_F(HttpPeerAbortTest, TheTransferTokenEndsAStalledBody)
{
    const auto token = std::make_shared<TransferCancellationToken>();
    const TransferScope scope(token, nullptr);
    FirstBytesSink sink;
    EXPECT_EQ(sendStopped(
                  stalling(), [token] { token->cancel(); }, sink)
                  .code(),
              Code::cancelled);
    EXPECT_EQ(sink.received, 65536);
}

TEST_F(HttpPeerAbortTest, ACancelledTokenSendsNothing)
{
    const auto token = std::make_shared<TransferCancellationToken>();
    token->cancel();
    const TransferScope scope(token, nullptr);
    EXPECT_EQ(failure(request(peer.echo(QStringLiteral("/echo")))).code(), Code::cancelled);
    EXPECT_EQ(client->connectionsOpened(), 0);
}

class HttpPeerFileTest : public HttpPeerFixture
{
};

TEST_F(HttpPeerFileTest, ABodyStreamsIntoAFile)
{
    test::TempDir dir;
    const QString path = dir(QStringLiteral("hello.txt"));
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    HttpFileSink sink(fd, path);
    EXPECT_EQ(client->send(request(peer.https(QStringLiteral("/hello.txt"))), sink).statusCode, 200);
    ::close(fd);
    EXPECT_EQ(sink.bytesWritten(), 18);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "hello from apache\n");
}

}  // namespace
