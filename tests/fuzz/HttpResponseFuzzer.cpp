// Feeds arbitrary bytes as a server's answer to the HTTP response reader,
// once whole and once a byte at a time, as a connection may hand them over.
// Both readings must agree (head, body, end, or both refuse it), every header kept
// must be a valid field and the body can never outgrow the bytes given.
// The first byte says whether the request was a HEAD.

#include "FuzzSeeds.h"
#include "TessalCore/http/HttpResponseParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace http_response_fuzzer {

struct Reading
{
    bool refused = false;
    bool complete = false;
    int statusCode = 0;
    QByteArray reason;
    QList<HttpHeaders::Field> fields;
    QByteArray body;

    bool operator==(const Reading& other) const
    {
        const auto sameFields = [&] {
            if (fields.size() != other.fields.size())
                return false;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (fields[i].name != other.fields[i].name || fields[i].value != other.fields[i].value)
                    return false;
            }
            return true;
        };
        // A refused response is thrown away whole, however far it was read.
        if (refused || other.refused)
            return refused == other.refused;
        return complete == other.complete && statusCode == other.statusCode && reason == other.reason
            && body == other.body && sameFields();
    }
};

Reading read(const QByteArray& bytes, bool toHeadRequest, qsizetype step)
{
    Reading reading;
    HttpResponseParser parser(
        QStringLiteral("example.com"), toHeadRequest,
        {{}, [&](const char* data, qsizetype size) { reading.body.append(data, size); }});
    try {
        for (qsizetype at = 0; at < bytes.size() && !parser.isComplete();) {
            const qsizetype size = std::min(step, bytes.size() - at);
            const qsizetype taken = parser.feed(bytes.constData() + at, size);
            if (taken < 0 || taken > size || (taken < size && !parser.isComplete()))
                std::abort();
            at += taken;
        }
        reading.complete = parser.isComplete() || parser.finish();
    } catch (const std::exception&) {
        reading.refused = true;
    }
    if (parser.isHeadComplete()) {
        reading.statusCode = parser.statusCode();
        reading.reason = parser.reasonPhrase();
        reading.fields = parser.headers().fields();
    }
    return reading;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Answers of the S3 test server: chunked, by length, a HEAD, a 100 first.
    writeFuzzSeeds({
        QByteArray(1, '\0')
            + "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
              "1a\r\n<ListBucketResult></ListBu\r\n7\r\ncketRes\r\n3\r\nult\r\n1\r\n>\r\n0\r\nx-trailer: "
              "1\r\n\r\n",
        QByteArray(1, '\0')
            + "HTTP/1.1 404 Not Found\r\nContent-Length: 11\r\nConnection: close\r\n\r\n<Error/>xyzHTTP/1.1",
        QByteArray(1, '\1') + "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\nETag: \"abc\"\r\n\r\n",
        QByteArray(1, '\0') + "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nServer: x\r\n\r\nto the end",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool toHeadRequest = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Reading whole = read(bytes, toHeadRequest, bytes.size() + 1);
    for (const HttpHeaders::Field& field : whole.fields) {
        if (!HttpHeaders::isValidName(field.name) || !HttpHeaders::isValidValue(field.value))
            std::abort();
    }
    if (whole.body.size() > bytes.size() || !(read(bytes, toHeadRequest, 1) == whole))
        std::abort();
    return 0;
}

}  // namespace http_response_fuzzer
