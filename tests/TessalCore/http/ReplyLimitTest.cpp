/*
 * Runs the storage and sign-in clients against a fake HTTPS server whose replies are too large,
 * and checks that each request ends with the same "too large" error while memory stays low. Small
 * helper functions each drive one client at the shared server, and the parameterized flood test
 * takes them as callables, so one test body judges every client. The listing tests use the same
 * server to show that a big but allowed reply still comes through whole. The parser and sink tests
 * at the end need no server: they hand bytes straight to the code that enforces the limit.
 */
#include "TessalCore/cloud/CloudDriveSession.h"
#include "TessalCore/cloud/OneDriveInterface.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpReplyLimit.h"
#include "TessalCore/oauth/OAuthManager.h"
#include "TessalCore/rackspace/RackspaceObjectStore.h"
#include "TessalCore/rackspace/RackspaceSession.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/s3/AWSCredentials.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/webdav/WebDAVProvider.h"
#include "TessalCore/webdav/WebDAVXMLParser.h"
#include "tests/support/HttpsFakeServer.h"
#include "tests/support/PeerRequired.h"
#include "tests/support/ProviderResults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kTooLarge = QStringLiteral("The server's reply is too large");

// Started by the first call and then shared by every test of the process, so tests that never call
// this do not start a server.
test::HttpsFakeServer& flood()
{
    static test::HttpsFakeServer server(QStringLiteral("flood-fake.py"));
    return server;
}

// Reads one number from the kernel's status text. A line such as "VmRSS:   1234 kB" loses its name
// and colon, is trimmed to "1234 kB", and its first word gives 1234. A status that cannot be
// opened or a field that is not there gives 0.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// How far the process's resident memory rose above where it stood when
// this was made: the kernel's peak is reset to the current size first.
class PeakGrowth
{
public:
    PeakGrowth()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_measured = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        // QFile may still hold the byte in its buffer; closing hands it to the kernel, so the peak
        // is reset before the starting size is read below.
        reset.close();
        m_start = statusKiB("VmRSS");
    }
    bool isMeasured() const { return m_measured; }
    // Both readings are in KiB, and the division drops the remainder: a growth of 102399 KiB
    // counts as 99.
    qint64 mebibytes() const { return (statusKiB("VmHWM") - m_start) / 1024; }

private:
    bool m_measured = false;
    qint64 m_start = 0;
};

// The folder name picks the reply the server gives. Nothing is caught here, so an error from
// connecting or listing reaches the caller, which is what the flood cases rely on.
QList<FileItem> davListing(const QString& folder)
{
    WebDAVConnectionConfig config;
    config.url = flood().origin() + QStringLiteral("/dav/") + folder + QLatin1Char('/');
    WebDAVProvider provider(config, QStringLiteral("/"), {&flood().client()});
    provider.connect();
    return test::drain(provider.ls(QStringLiteral("/"), true));
}

void listS3()
{
    S3Client::Configuration configuration;
    configuration.endpoint = QUrl(flood().origin());
    configuration.credentials = [] {
        return AWSCredentials{QStringLiteral("key"), QStringLiteral("secret"), {}, {}};
    };
    configuration.http = &flood().client();
    S3Client(configuration).listObjectsV2(QStringLiteral("flood"), {});
}

// The session needs its token before the interface is asked to list, hence the open() first.
void listGraph()
{
    auto session = std::make_shared<CloudDriveSession>(flood().client());
    session->open(QStringLiteral("token"));
    OneDriveInterface(session, flood().origin() + QStringLiteral("/graph")).list(QStringLiteral("/"), true);
}

void refreshOAuth()
{
    OAuthConfig config{QStringLiteral("client"),
                       std::nullopt,
                       flood().origin() + QStringLiteral("/authorize"),
                       flood().origin() + QStringLiteral("/oauth/token"),
                       QStringLiteral("http://127.0.0.1:1/"),
                       {}};
    OAuthManager manager({{OAuthProvider::dropbox, config}},
                         {0, std::chrono::milliseconds(0), nullptr, &flood().client(), {}});
    manager.refreshToken(OAuthProvider::dropbox, QStringLiteral("refresh"));
}

void listRackspace()
{
    RackspaceConnectionConfig config;
    config.username = QStringLiteral("user");
    config.apiKey = QStringLiteral("key");
    config.region = QStringLiteral("ORD");
    config.container = QStringLiteral("files");
    // Only the token address is given here. The session is opened and authenticated before the
    // store lists through it, so an error may come from any of the three calls.
    auto session = std::make_shared<RackspaceSession>(
        config, QUrl(flood().origin() + QStringLiteral("/v2.0/tokens")), flood().client(), Clock::system());
    session->open();
    session->authenticate();
    RackspaceObjectStore(session, Clock::system()).listObjects({});
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct FloodCase
{
    const char* name;
    std::function<void()> request;
};

// GoogleTest finds this by argument type and prints the name in a failure instead of the raw bytes
// of the struct.
void PrintTo(const FloodCase& flood, std::ostream* os)
{
    *os << flood.name;
}

class ReplyLimitFlood : public ::testing::TestWithParam<FloodCase>
{
protected:
    void SetUp() override
    {
        if (!flood().isRunning())
            QM_PEER_DID_NOT_START(flood().failure());
    }
};

TEST_P(ReplyLimitFlood, EndsTheRequestWithoutFillingTheMemory)
{
    // Must be made before the request: it resets the peak, so memory used by earlier tests in the
    // process does not count against this one.
    const PeakGrowth growth;
    const TessalError error = test::errorOf(GetParam().request);
    EXPECT_EQ(error.kind(), TessalError::Kind::connectionFailed);
    EXPECT_EQ(error.reason(), kTooLarge);
    // Where the peak could not be reset, the old one might be from another test, so only the error
    // is judged.
    if (growth.isMeasured())
        EXPECT_LT(growth.mebibytes(), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyLimitFlood,
    ::testing::Values(FloodCase{"endlessHref", [] { davListing(QStringLiteral("endless-href")); }},
                      FloodCase{"hugeMultistatus", [] { davListing(QStringLiteral("huge")); }},
                      FloodCase{"endlessRefusal", [] { davListing(QStringLiteral("refused")); }},
                      FloodCase{"endlessS3Listing", listS3}, FloodCase{"endlessCloudPage", listGraph},
                      FloodCase{"endlessTokenAnswer", refreshOAuth},
                      FloodCase{"largeRackspaceListing", listRackspace}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Derives from the flood fixture for its check that the server runs. Its tests are TEST_F, which
// have no parameter, so they must not call GetParam().
class ReplyLimitListing : public ReplyLimitFlood
{
};

TEST_F(ReplyLimitListing, AHundredThousandEntriesStillList)
{
    const QList<FileItem> items = davListing(QStringLiteral("many"));
    ASSERT_EQ(items.size(), 100000);
    EXPECT_EQ(items.front().name(), QStringLiteral("f000000"));
    EXPECT_EQ(items.back().size(), 99999);
}

// Joining name and size into one string shows which of the repeated entries won: a row of the
// right name with a later entry's size would not match "a=1".
TEST_F(ReplyLimitListing, APathNamedTwiceIsOneRowAsItsFirstEntrySays)
{
    QStringList rows;
    for (const FileItem& item : davListing(QStringLiteral("repeated")))
        rows << item.name() + QLatin1Char('=') + QString::number(item.size());
    EXPECT_EQ(rows, QStringList({"a=1", "b=2", "c=3"}));
}

// The same limits, where the reader meets them in a reply it is handed.
struct RunCase
{
    const char* name;
    QByteArray body;
};

void PrintTo(const RunCase& run, std::ostream* os)
{
    *os << run.name;
}

class WebDAVXMLParserLimit : public ::testing::TestWithParam<RunCase>
{
};

TEST_P(WebDAVXMLParserLimit, RefusesARunPastItsLimitAsTooLarge)
{
    const WebDAVAddress address = *WebDAVAddress::parse(QStringLiteral("https://dav.test/dav/"));
    const TessalError error = test::errorOf([&] { WebDAVXMLParser::parse(GetParam().body, address); });
    EXPECT_EQ(error.reason(), kTooLarge);
}

// Ends inside the href, so whatever a case appends is read there.
const QByteArray kOpen = "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>";
const QByteArray kPastRun(HttpReplyLimit::xmlRun + 1, 'a');

// Most of these bodies run past the limit with one unbroken run. The last uses CDATA sections of
// 4096 bytes each: the division rounds down and the added one makes up for it, so together they
// always exceed the limit, which shows that the pieces of one text are counted as a sum.
INSTANTIATE_TEST_SUITE_P(
    Runs, WebDAVXMLParserLimit,
    ::testing::Values(RunCase{"text", kOpen + kPastRun + "</D:href></D:response></D:multistatus>"},
                      RunCase{"comment", kOpen + "<!--" + kPastRun + "-->"},
                      RunCase{"attribute", "<D:multistatus xmlns:D=\"DAV:\" x=\"" + kPastRun + "\"/>"},
                      RunCase{"textInPieces",
                              kOpen
                                  + QByteArray("<![CDATA[" + QByteArray(4096, 'b') + "]]>")
                                        .repeated(int(HttpReplyLimit::xmlRun / 4096) + 1)}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The parameterized suite is registered under the prefix "Runs/", so this plain test can bear the
// same suite name without its fixture.
TEST(WebDAVXMLParserLimit, ATextJustWithinTheLimitIsRead)
{
    const WebDAVAddress address = *WebDAVAddress::parse(QStringLiteral("https://dav.test/dav/"));
    // The 5 is the length of "/dav/", so the whole href is exactly as long as the limit allows.
    const QByteArray name(HttpReplyLimit::xmlRun - 5, 'n');
    const std::vector<FileItem> items
        = WebDAVXMLParser::parse(kOpen + "/dav/" + name + "</D:href></D:response></D:multistatus>", address);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().name().size(), name.size());
}

// With a limit of 4, three bytes and then one fill the sink exactly. The fifth is refused, and the
// four already held stay as they were.
TEST(HttpBufferSink, KeepsUpToItsLimitAndRefusesTheByteAfter)
{
    HttpBufferSink sink(4);
    sink.write("abc", 3);
    sink.write("d", 1);
    EXPECT_EQ(test::errorOf([&] { sink.write("e", 1); }).reason(), kTooLarge);
    EXPECT_EQ(sink.bytes(), QByteArray("abcd"));
}

}  // namespace
