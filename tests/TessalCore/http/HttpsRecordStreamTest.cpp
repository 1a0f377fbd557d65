/*
 * Fetches bodies over TLS from a local fake server and checks that they arrive whole and that the
 * client can still send afterwards. All requests go through the one client of the shared server,
 * so what a response does to its connection can affect the next request.
 */
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/HttpResponse.h"
#include "tests/support/HttpsFakeServer.h"

#include <gtest/gtest.h>

namespace httpsRecordStreamTest {

namespace {

test::HttpsFakeServer& echo()
{
    // Made on first use and kept until the program exits, so all rows share one server and its
    // client.
    static test::HttpsFakeServer server(QStringLiteral("http-echo.py"));
    return server;
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The period of 251 does not divide a power of two, so lost or swapped blocks show: the byte
    // at 16384 is 69, not 0 again.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QByteArray fetched(const QString& target)
{
    HttpRequest request;
    request.url = QUrl(echo().origin() + target);
    HttpBufferSink sink;
    echo().client().send(request, sink);
    return sink.take();
}

struct RecordCase
{
    const char* name;
    const char* target;
    QByteArray body;
};

class HttpsRecordStream : public ::testing::TestWithParam<RecordCase>
{
protected:
    void SetUp() override
    {
        if (!echo().isRunning())
            GTEST_FAIL() << qPrintable(echo().failure());
    }
};

}  // namespace

// TLS records are read ahead of the one being taken apart: a body arrives
// whole, and whether the server then kept the connection or closed it, the
// next request goes through.
TEST_P(HttpsRecordStream, ABodyArrivesWholeAndTheNextRequestGoesThrough)
{
    // The second round repeats the target after an ordinary request on the same client.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(fetched(QString::fromLatin1(GetParam().target)) == GetParam().body) << round;
        EXPECT_TRUE(fetched(QStringLiteral("/echo")).startsWith("method GET\n")) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HttpsRecordStream,
                         ::testing::Values(RecordCase{"Sized", "/bytes?count=1000003", pattern(1000003)},
                                           RecordCase{"ClosedAfterAKeptAliveAnswer", "/drop", "dropped"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace httpsRecordStreamTest
