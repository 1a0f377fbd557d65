/*
 * Runs the HTTP client against local servers: one answers plain and TLS requests for fixed files,
 * the other, reached through peer.echo(), reports what it received or misbehaves on request. Tests
 * build a request with request(), then either fetch() it for the response and body or take the
 * NetworkError from failure(). connectionsOpened() on the shared client shows whether connections
 * were reused, replaced or never made. Covered are keep-alive, body framing, redirects, refused
 * header fields and the error codes of failed connections.
 */
#include "HttpPeerFixture.h"

#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "tests/support/TempDir.h"

#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Code = NetworkError::Code;

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The body of /close is compared with this, so the formula must stay the same as the server's. A
// period of 251 does not line up with power-of-two buffers, so a lost or repeated block changes
// the bytes.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Through data(): test code is unoptimised, and [] checks for sharing each byte.
    char* const out = bytes.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(i % 251);
    return bytes;
}

// A body of unknown size (so it goes chunked) that counts its restarts.
class CountingSource : public HttpBodySource
{
public:
    explicit CountingSource(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    // Minus one means unknown; with no length to announce, the client has to send chunks.
    qint64 size() const override { return -1; }
    void restart() override
    {
        m_at = 0;
        ++restarts;
    }
    qint64 read(char* data, qint64 maxSize) override
    {
        // At the end count is 0, which tells the client that the body is complete.
        const qint64 count = std::min<qint64>(maxSize, m_bytes.size() - m_at);
        std::copy_n(m_bytes.constData() + m_at, count, data);
        m_at += count;
        return count;
    }

    // Public so that a test can read it after the request; the test keeps its own shared pointer
    // to the source.
    int restarts = 0;

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

class HttpPeerClientTest : public HttpPeerFixture
{
};

TEST_F(HttpPeerClientTest, GetsOverVerifiedTls)
{
    const auto [response, body] = fetch(request(peer.https(QStringLiteral("/hello.txt"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.reasonPhrase, "OK");
    EXPECT_EQ(body, "hello from apache\n");
    EXPECT_EQ(response.url, peer.https(QStringLiteral("/hello.txt")));
}

class HttpPeerOriginTest : public HttpPeerFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // The parameter picks the scheme, so each test of this class runs once over plain HTTP and
    // once over TLS.
    QUrl url(const QString& path) const { return GetParam() ? peer.https(path) : peer.http(path); }
};

TEST_P(HttpPeerOriginTest, KeepsOneConnectionAliveAcrossRequests)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fetch(request(url(QStringLiteral("/hello.txt")))).second, "hello from apache\n");
    // The answer to HEAD announces 18 bytes but sends none. A client that waited for them would
    // hang, or would take the start of the next answer for this body.
    const auto [head, headBody] = fetch(request(url(QStringLiteral("/hello.txt")), "HEAD"));
    EXPECT_EQ(head.statusCode, 200);
    EXPECT_EQ(head.headers.value("Content-Length"), "18");
    EXPECT_TRUE(headBody.isEmpty());
    EXPECT_EQ(fetch(request(url(QStringLiteral("/hello.txt")))).second, "hello from apache\n");
    // Five requests, one connection.
    EXPECT_EQ(client->connectionsOpened(), 1);
}

TEST_P(HttpPeerOriginTest, ReadsAChunkedBody)
{
    QByteArray expected;
    for (int i = 0; i < 1000; ++i)
        expected
            += QStringLiteral("line %1 of the chunked answer\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    const auto [response, body] = fetch(request(url(QStringLiteral("/cgi/chunked"))));
    EXPECT_EQ(response.headers.value("Transfer-Encoding"), "chunked");
    EXPECT_EQ(body, expected);
    // Works on the same connection only if the chunked body was read to its very end; leftover
    // bytes would spoil this answer.
    EXPECT_EQ(fetch(request(url(QStringLiteral("/hello.txt")))).second, "hello from apache\n");
    EXPECT_EQ(client->connectionsOpened(), 1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpPeerOriginTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_F(HttpPeerClientTest, ReadsABodyThatEndsWithTheConnection)
{
    const auto [response, body] = fetch(request(peer.echo(QStringLiteral("/close?bytes=300000"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(body, pattern(300000));
    fetch(request(peer.echo(QStringLiteral("/echo"))));
    // The first body ended by closing its connection, so the second request needed a new one.
    EXPECT_EQ(client->connectionsOpened(), 2);
}

// A server may close a kept-alive connection whenever it likes; the next
// request goes on a new one instead of failing.
TEST_F(HttpPeerClientTest, AKeptConnectionTheServerClosedIsReplaced)
{
    EXPECT_EQ(fetch(request(peer.echo(QStringLiteral("/drop")))).second, "dropped");
    const auto [response, body] = fetch(request(peer.echo(QStringLiteral("/echo"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(body.startsWith("method GET\n"));
    // One connection for /drop and one that replaced it.
    EXPECT_EQ(client->connectionsOpened(), 2);
}

TEST_F(HttpPeerClientTest, SendsABodyFromMemory)
{
    HttpRequest post = request(peer.echo(QStringLiteral("/echo")), "POST");
    post.body = pattern(300 * 1024);
    post.headers.add("Content-Type", "application/octet-stream");
    const QByteArray body = fetch(post).second;
    // 300 * 1024 bytes. The size is known, so the body goes with a length and not in chunks.
    EXPECT_TRUE(body.contains("header content-length: 307200\n"));
    // The server reports a hash of what arrived, which checks a large body without sending it
    // back.
    EXPECT_TRUE(body.contains("body-sha256 " + sha256Hex(post.body) + "\n")) << body.constData();
}

// A 307 keeps method and body, so the source starts over for the new target.
TEST_F(HttpPeerClientTest, SendsASourceChunkedAndRestartsItForARedirect)
{
    const QByteArray bytes = pattern(700 * 1024 + 3);
    auto source = std::make_shared<CountingSource>(bytes);
    // The target is a URL inside the query of another, so its own colons and slashes have to be
    // percent-encoded.
    const QString target
        = QString::fromLatin1(QUrl::toPercentEncoding(peer.echo(QStringLiteral("/echo")).toString()));
    HttpRequest put = request(peer.echo(QStringLiteral("/redirect?code=307&to=") + target), "PUT");
    put.bodySource = source;
    // Exactly enough for the single hop; following redirects has to be asked for.
    put.maxRedirects = 1;
    const auto [response, body] = fetch(put);
    EXPECT_EQ(response.url, peer.echo(QStringLiteral("/echo")));
    EXPECT_TRUE(body.contains("method PUT\n"));
    EXPECT_TRUE(body.contains("header transfer-encoding: chunked\n"));
    EXPECT_TRUE(body.contains("body-sha256 " + sha256Hex(bytes) + "\n")) << body.constData();
    // Once before the first sending and once more for the new target.
    EXPECT_EQ(source->restarts, 2);
}

// A body held in memory goes out whole from there, and whole again for the
// new target of a 307.
TEST_F(HttpPeerClientTest, SendsALoadedFileRangeAndSendsItAgainForARedirect)
{
    const QByteArray bytes = pattern(900 * 1024 + 7);
    test::TempDir dir;
    // The range starts at byte 5 and ends before the file does, so a body sent from the wrong
    // offset or to the end of the file gives another hash.
    auto range = std::make_shared<HttpFileRangeBody>(dir.file(QStringLiteral("f.bin"), bytes), 5, 800 * 1024);
    range->load();
    const QString target
        = QString::fromLatin1(QUrl::toPercentEncoding(peer.echo(QStringLiteral("/echo")).toString()));
    HttpRequest put = request(peer.echo(QStringLiteral("/redirect?code=307&to=") + target), "PUT");
    put.bodySource = range;
    put.maxRedirects = 1;
    const auto [response, body] = fetch(put);
    EXPECT_EQ(response.url, peer.echo(QStringLiteral("/echo")));
    // 800 * 1024 bytes: unlike the counting source, a file range knows its size and is not sent in
    // chunks.
    EXPECT_TRUE(body.contains("header content-length: 819200\n"));
    EXPECT_TRUE(body.contains("body-sha256 " + sha256Hex(bytes.mid(5, 800 * 1024)) + "\n"))
        << body.constData();
}

struct InjectionCase
{
    const char* name;
    // The header name that gets the bad value; the error must mention it.
    QByteArray field;
};

class HttpPeerInjectionTest : public HttpPeerFixture, public ::testing::WithParamInterface<InjectionCase>
{
};

// Names of files and objects go into these fields; a line break in one must
// not add a field or a request.
TEST_P(HttpPeerInjectionTest, ALineBreakInAValueIsRefusedBeforeSending)
{
    HttpRequest copy = request(peer.echo(QStringLiteral("/echo")), "COPY");
    // Written out as it is, this value would end its line and add a second field, X-Injected.
    copy.headers.add(GetParam().field, "/dav/report.txt\r\nX-Injected: 1");
    const NetworkError error = failure(copy);
    EXPECT_EQ(error.code(), Code::invalidRequest);
    EXPECT_EQ(error.host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(error.detail().contains(QString::fromLatin1(GetParam().field))) << error.what();
    // Still zero, so the check ran before the client even connected.
    EXPECT_EQ(client->connectionsOpened(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, HttpPeerInjectionTest,
                         ::testing::Values(InjectionCase{"Destination", "Destination"},
                                           InjectionCase{"AmzCopySource", "x-amz-copy-source"},
                                           InjectionCase{"CopyFrom", "X-Copy-From"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpPeerClientTest, FieldsTheClientWritesItselfAreRefused)
{
    HttpRequest get = request(peer.echo(QStringLiteral("/echo")));
    // The client derives Host from the URL, so a second one from the caller could contradict it.
    get.headers.add("Host", "elsewhere.example");
    EXPECT_EQ(failure(get).code(), Code::invalidRequest);
    // Schemes other than http and https end in the same error, also without a connection.
    EXPECT_EQ(failure(request(QUrl(QStringLiteral("ftp://127.0.0.1/file")))).code(), Code::invalidRequest);
    EXPECT_EQ(client->connectionsOpened(), 0);
}

TEST_F(HttpPeerClientTest, ARedirectIsTheCallersUnlessAllowed)
{
    // Without maxRedirects the 302 comes back as an ordinary response, and the caller can read its
    // Location.
    const auto [response, body] = fetch(request(peer.echo(QStringLiteral("/loop"))));
    EXPECT_EQ(response.statusCode, 302);
    EXPECT_EQ(response.headers.value("Location"), "/loop");

    HttpRequest looping = request(peer.echo(QStringLiteral("/loop")));
    // /loop points to itself, so whatever the limit, it is reached.
    looping.maxRedirects = 3;
    EXPECT_EQ(failure(looping).code(), Code::tooManyRedirects);
}

// Every field a provider sends to say who it is stays with the origin it was
// meant for (localhost is another origin than 127.0.0.1); only fields that
// describe the request go on. Within the origin all of them follow.
TEST_F(HttpPeerClientTest, CallerCredentialsDoNotFollowARedirectToAnotherOrigin)
{
    // Besides the standard fields, the list holds names that storage services use. A new field
    // that carries a login or signature belongs here too.
    const QList<std::pair<QByteArray, QByteArray>> credentials = {
        {"Authorization", "Bearer secret-token"}, {"Proxy-Authorization", "Basic secret-proxy"},
        {"Cookie", "session=secret-cookie"},      {"x-amz-security-token", "secret-session-token"},
        {"x-amz-date", "20261217T090000Z"},       {"x-amz-content-sha256", "secret-payload-hash"},
        {"X-Auth-Token", "secret-swift-token"},   {"X-Storage-Token", "secret-storage-token"},
        {"X-Api-Key", "secret-api-key"},
    };
    // Sends the credentials and two harmless fields through one redirect to the given URL, and
    // returns the echoed request in lower case so that the spelling of names does not matter.
    const auto redirected = [&](const QUrl& to) {
        HttpRequest get = request(peer.echo(QStringLiteral("/redirect?to=")
                                            + QString::fromLatin1(QUrl::toPercentEncoding(to.toString()))));
        for (const auto& [name, value] : credentials)
            get.headers.add(name, value);
        get.headers.add("Accept", "text/plain");
        get.headers.add("Range", "bytes=0-");
        get.maxRedirects = 1;
        const auto [response, body] = fetch(get);
        EXPECT_EQ(response.url, to);
        return body.toLower();
    };

    QUrl elsewhere = peer.echo(QStringLiteral("/echo"));
    // Same server and port, only the host name differs; that alone makes it another origin.
    elsewhere.setHost(QStringLiteral("localhost"));
    const QByteArray away = redirected(elsewhere);
    EXPECT_TRUE(away.contains("header accept: text/plain\n")) << away.constData();
    EXPECT_TRUE(away.contains("header range: bytes=0-\n")) << away.constData();
    for (const auto& [name, value] : credentials) {
        EXPECT_FALSE(away.contains("header " + name.toLower() + ':')) << away.constData();
        // Looks for the value too, in case it was passed on under another name.
        EXPECT_FALSE(away.contains(value.toLower())) << away.constData();
    }
    EXPECT_FALSE(away.contains("secret")) << away.constData();

    const QByteArray home = redirected(peer.echo(QStringLiteral("/echo")));
    // The counterpart: the same fields must arrive when the origin stays the same, so dropping
    // them on every redirect would fail here.
    for (const auto& [name, value] : credentials)
        EXPECT_TRUE(home.contains("header " + name.toLower() + ": " + value.toLower())) << home.constData();
}

TEST_F(HttpPeerClientTest, ConnectionFailuresNameTheHost)
{
    // A port that was just free: nothing listens there.
    const int port = [] {
        // Binding with sin_port left at 0 makes the kernel choose a free port, and getsockname()
        // reads back which one. Closing the socket without ever listening leaves a port that
        // refuses connections.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        // The port is stored in network byte order and has to be turned round for use in a URL.
        return int(ntohs(address.sin_port));
    }();
    const NetworkError refused = failure(request(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    EXPECT_EQ(refused.code(), Code::cannotConnectToHost);
    EXPECT_EQ(refused.host(), QStringLiteral("127.0.0.1"));

    // The top-level name .invalid is reserved and never resolves, so the lookup fails on any
    // network.
    const NetworkError unknown = failure(request(QUrl(QStringLiteral("http://no-such-host.invalid/"))));
    EXPECT_EQ(unknown.code(), Code::cannotFindHost);
    EXPECT_EQ(unknown.host(), QStringLiteral("no-such-host.invalid"));
}

TEST_F(HttpPeerClientTest, AHugeResponseHeadIsRefused)
{
    const NetworkError error = failure(request(peer.echo(QStringLiteral("/huge-header"))));
    EXPECT_EQ(error.code(), Code::badServerResponse);
    // Compared word for word, so a change to the message or to the limit needs a change here.
    EXPECT_EQ(error.detail(), QStringLiteral("the response head is larger than 64 KiB"));
}

TEST_F(HttpPeerClientTest, AServerSilentPastTheIdleTimeOutTimesOut)
{
    HttpRequest stall = request(peer.echo(QStringLiteral("/stall")));
    // Short, to keep the test quick; /stall stays silent for longer than this.
    stall.idleTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(failure(stall).code(), Code::timedOut);
}

}  // namespace
