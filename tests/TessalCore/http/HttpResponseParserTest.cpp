/*
 * Feeds raw response bytes to HttpResponseParser without a socket and checks what it reports, what
 * it hands to its handlers and what it refuses. parserFor ties a parser to a Parsed that records
 * the handlers' calls, and parse drives one through feed and, when needed, finish. Tests that look
 * at what feed or finish returns or throws call the parser themselves. One table holds responses
 * that must read the same however they are cut, the other input that must end in a NetworkError.
 */
#include "TessalCore/http/HttpResponseParser.h"

#include "TessalCore/http/NetworkError.h"

#include <gtest/gtest.h>

namespace httpResponseParserTest {

namespace {

// The parser is declared last, so it is destroyed before headSeen and body, which its handlers
// write to.
struct Parsed
{
    bool headSeen = false;
    QByteArray body;
    std::unique_ptr<HttpResponseParser> parser;
};

std::unique_ptr<Parsed> parserFor(bool toHead = false)
{
    auto parsed = std::make_unique<Parsed>();
    // The handlers keep this raw pointer, so the Parsed lives on the heap: its address stays the
    // same when the unique_ptr is returned.
    Parsed* p = parsed.get();
    parsed->parser = std::make_unique<HttpResponseParser>(
        QStringLiteral("peer.test"), toHead,
        HttpResponseParser::Handlers{[p] { p->headSeen = true; },
                                     [p](const char* data, qsizetype size) { p->body.append(data, size); }});
    return parsed;
}

// Feeds the pieces in turn, then ends the connection when the response has
// not ended by itself.
std::unique_ptr<Parsed> parse(const QList<QByteArray>& pieces, bool toHead = false)
{
    auto parsed = parserFor(toHead);
    for (const QByteArray& piece : pieces)
        parsed->parser->feed(piece.constData(), piece.size());
    // A body with neither a length nor chunks is whole only when the connection ends, so finish is
    // what completes the EndsWithTheConnection case. Its result is dropped here; the tests look at
    // isComplete.
    if (!parsed->parser->isComplete())
        parsed->parser->finish();
    return parsed;
}

struct ResponseCase
{
    const char* name;
    QByteArray wire;
    bool toHead;
    int status;
    QByteArray body;
    bool keepAlive;
};

class HttpResponseSplitTest : public ::testing::TestWithParam<ResponseCase>
{
};

// However the bytes arrive in two reads, or one byte per read, the response
// reads the same: headers split anywhere, a chunk size line split, the body
// split.
TEST_P(HttpResponseSplitTest, ReadsTheSameWhereverTheBytesAreSplit)
{
    const ResponseCase& c = GetParam();
    // Both ends are included: at 0 the first piece is empty, and at the full size an empty second
    // piece follows all the bytes.
    for (qsizetype split = 0; split <= c.wire.size(); ++split) {
        SCOPED_TRACE(split);
        const auto parsed = parse({c.wire.left(split), c.wire.mid(split)}, c.toHead);
        ASSERT_TRUE(parsed->parser->isComplete());
        EXPECT_TRUE(parsed->headSeen);
        EXPECT_EQ(parsed->parser->statusCode(), c.status);
        EXPECT_EQ(parsed->body, c.body);
        EXPECT_EQ(parsed->parser->keepAlive(), c.keepAlive);
    }
    QList<QByteArray> bytes;
    for (char byte : c.wire)
        bytes.append(QByteArray(1, byte));
    const auto parsed = parse(bytes, c.toHead);
    EXPECT_TRUE(parsed->parser->isComplete());
    EXPECT_EQ(parsed->body, c.body);
}

// Each row ends its body by another rule. In Chunked, the 6 counts the blank before "world" and
// the extension after the semicolon is skipped; a trailer stays out of the body. Head announces
// 1000 bytes yet is complete without them, because the request was a HEAD. The 100 response is
// passed over, so the status is 201. keepAlive is false for HTTP/1.0, for Connection: close and
// where the end of the connection ends the body.
INSTANTIATE_TEST_SUITE_P(
    Responses, HttpResponseSplitTest,
    ::testing::Values(
        ResponseCase{"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Name: a b\r\n\r\nhello",
                     false, 200, "hello", true},
        ResponseCase{"Chunked",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n "
                     "world\r\n0\r\n\r\n",
                     false, 200, "hello world", true},
        ResponseCase{"ChunkedWithTrailer",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n",
                     false, 200, "abc", true},
        ResponseCase{"EndsWithTheConnection",
                     "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nuntil the end", false, 200,
                     "until the end", false},
        ResponseCase{"Head", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", true, 200, "", true},
        ResponseCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", true},
        ResponseCase{"ContinueFirst",
                     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
                     false, 201, "ok", true},
        ResponseCase{"Http10", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, 200, "ok", false},
        ResponseCase{"ConnectionClose", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok",
                     false, 200, "ok", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpResponseParserTest, HeadersReadWithoutCase)
{
    const auto parsed = parse({"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\"\r\n"
                               "Content-Length: 0\r\n\r\n"});
    EXPECT_EQ(parsed->parser->reasonPhrase(), "Unauthorized");
    // The lookup uses lower case although the wire has WWW-Authenticate.
    EXPECT_EQ(parsed->parser->headers().value("www-authenticate"), "Digest realm=\"r\"");
}

// What follows a response is left for whoever reads the connection next,
// never taken as part of this one.
TEST(HttpResponseParserTest, StopsAtTheEndOfTheResponse)
{
    const QByteArray first = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none";
    const QByteArray wire = first + "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\ntwo";
    auto parsed = parserFor();
    // feed returns how many bytes it took: 41 of the 82 given, so the next response starts at
    // offset 41.
    EXPECT_EQ(parsed->parser->feed(wire.constData(), wire.size()), first.size());
    EXPECT_TRUE(parsed->parser->isComplete());
    EXPECT_EQ(parsed->body, "one");
}

TEST(HttpResponseParserTest, ABodyCutShortIsNotComplete)
{
    auto parsed = parserFor();
    // Four of the ten announced bytes arrive. finish reports the loss, and hasStarted tells this
    // case from a connection that ended before its first byte.
    const QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf";
    parsed->parser->feed(wire.constData(), wire.size());
    EXPECT_FALSE(parsed->parser->finish());
    EXPECT_TRUE(parsed->parser->hasStarted());
}

TEST(HttpResponseParserTest, NothingReceivedHasNotStarted)
{
    auto parsed = parserFor();
    EXPECT_FALSE(parsed->parser->finish());
    EXPECT_FALSE(parsed->parser->hasStarted());
}

struct RefusedCase
{
    const char* name;
    QList<QByteArray> pieces;
    // Null where the code and the host are checked but not the wording.
    const char* detail;
};

class HttpResponseRefusedTest : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(HttpResponseRefusedTest, FailsWithAClearError)
{
    // finish is not called, so the refusal has to come from feed, on whichever piece makes the
    // response unacceptable.
    auto parsed = parserFor();
    try {
        for (const QByteArray& piece : GetParam().pieces)
            parsed->parser->feed(piece.constData(), piece.size());
        FAIL() << "the response was taken";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.code(), NetworkError::Code::badServerResponse);
        EXPECT_EQ(error.host(), QStringLiteral("peer.test"));
        if (GetParam().detail)
            EXPECT_EQ(error.detail(), QString::fromLatin1(GetParam().detail));
    }
    // Nothing may reach the body handler before the refusal: in OneHugeHeader the x after the head
    // arrives in the same piece as the oversized field.
    EXPECT_TRUE(parsed->body.isEmpty());
}

// A head that is too large only as a sum. Each field line takes 43 to 46 bytes, and all 2000 with
// the status line make 90907, past the limit of 65536. No blank line ends the head, so the parser
// must count while it is still reading.
QList<QByteArray> manyHeaders()
{
    QList<QByteArray> pieces{"HTTP/1.1 200 OK\r\n"};
    for (int i = 0; i < 2000; ++i)
        pieces.append("X-Field-" + QByteArray::number(i) + ": " + QByteArray(30, 'v') + "\r\n");
    return pieces;
}

// The size limit is tried with one field of 70000 bytes in a single piece and with many small
// ones. BadChunkSize fails only after a valid head, the other rows within the head.
INSTANTIATE_TEST_SUITE_P(
    Responses, HttpResponseRefusedTest,
    ::testing::Values(
        RefusedCase{
            "OneHugeHeader",
            {"HTTP/1.1 200 OK\r\nX-Huge: " + QByteArray(70000, 'a') + "\r\nContent-Length: 1\r\n\r\nx"},
            "the response head is larger than 64 KiB"},
        RefusedCase{"ManyHeadersInPieces", manyHeaders(), "the response head is larger than 64 KiB"},
        RefusedCase{"BadStatusLine", {"HTTP/1.1 2x0 OK\r\n\r\n"}, nullptr},
        RefusedCase{"NotHttp", {"SSH-2.0-OpenSSH_9.2\r\n"}, nullptr},
        RefusedCase{"BadChunkSize", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, nullptr},
        RefusedCase{"LineBreakInHeaderValue", {"HTTP/1.1 200 OK\r\nX-A: a\rb\r\n\r\n"}, nullptr},
        RefusedCase{"BlankInHeaderName", {"HTTP/1.0 200 OK\r\nSree v:rx\r\n\r\n"}, nullptr},
        RefusedCase{"NoStatusCode", {"HTTP/1.1  100C/1.0 200 OK\r\n\r\n"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Unrelated to NetworkError, so the test can tell the handler's own exception from one the parser
// made of it.
struct SinkFull
{
};

// A sink that fails (a full disk) stops the parse with its own error.
TEST(HttpResponseParserTest, WhatTheBodyHandlerThrowsComesOut)
{
    // There is no head handler here, and the parser must still get past the head to reach the body
    // handler.
    HttpResponseParser parser(QStringLiteral("peer.test"), false,
                              {nullptr, [](const char*, qsizetype) { throw SinkFull(); }});
    const QByteArray wire = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    EXPECT_THROW(parser.feed(wire.constData(), wire.size()), SinkFull);
}

}  // namespace

}  // namespace httpResponseParserTest
