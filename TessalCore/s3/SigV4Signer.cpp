/*
 * Signs requests with AWS Signature Version 4, either in an Authorization header (sign) or in the
 * query of a link (presignedQuery). Both take the same path: canonicalRequest() puts the request
 * into one fixed text, stringToSign() binds its hash to the time and scope, and signature() keys
 * the result with the secret. The server rebuilds the same text from what it receives, so any
 * difference in encoding, order or time makes the signature fail. One now has to serve all steps
 * of a signing.
 */
#include "TessalCore/s3/SigV4Signer.h"

#include "TessalCore/s3/AWSCredentials.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <map>

namespace {

const QByteArray kAlgorithm = QByteArrayLiteral("AWS4-HMAC-SHA256");

// Returns the 32 raw bytes, not hex, because signature() feeds each result in as the next key.
QByteArray hmac(QByteArrayView key, QByteArrayView data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         size_t(data.size()), out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

QByteArray amzDate(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Taken in UTC like amzDate(), so that the day in the scope agrees with the timestamp even when
// the local date differs.
QByteArray day(const QDateTime& now)
{
    return now.toUTC().toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// Leading and trailing blanks go, inner runs of blanks become one.
QByteArray trimmedValue(const QByteArray& value)
{
    return value.simplified();
}

// Lower-case names, each with its values joined by ",", sorted by name.
std::map<QByteArray, QByteArray> canonicalHeaders(const SigV4Signer::Request& request)
{
    // The map gives the sorting and merges repeated names: X-A with "a  b" and x-a with "c" become
    // x-a with "a b,c".
    std::map<QByteArray, QByteArray> headers;
    // Comes from the request's own field, so host is signed even when the header list lacks it.
    headers[QByteArrayLiteral("host")] = request.host;
    for (const HttpHeaders::Field& field : request.headers.fields()) {
        QByteArray& value = headers[field.name.toLower()];
        if (!value.isEmpty())
            value += ',';
        value += trimmedValue(field.value);
    }
    return headers;
}

}  // namespace

SigV4Signer::SigV4Signer(QString region, QString service)
    : m_region(std::move(region))
    , m_service(std::move(service))
{
}

// Works on bytes, so text has to be UTF-8 already: "é" becomes %C3%A9. With keepSlash a "/" stays
// as a path separator, without it becomes %2F. Encoding twice would turn the "%" into %25.
QByteArray SigV4Signer::uriEncode(QByteArrayView bytes, bool keepSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved || (keepSlash && byte == '/')) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

QByteArray SigV4Signer::canonicalQuery(const QList<QueryItem>& query)
{
    QList<QueryItem> encoded;
    encoded.reserve(query.size());
    for (const auto& [name, value] : query)
        encoded.append({uriEncode(name, false), uriEncode(value, false)});
    // Sorted after encoding, since that can change the order: a raw "é" sorts after "a", but its
    // encoded form starts with "%" and comes before it. Equal names are ordered by value.
    std::sort(encoded.begin(), encoded.end());
    QByteArray out;
    for (const auto& [name, value] : encoded) {
        if (!out.isEmpty())
            out += '&';
        out += name + '=' + value;
    }
    return out;
}

QByteArray SigV4Signer::sha256Hex(QByteArrayView bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()), digest);
    return QByteArray(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH).toHex();
}

QByteArray SigV4Signer::signedHeaderNames(const HttpHeaders& headers)
{
    // Only the names count here, so the probe's empty host does no harm. Using the same map as
    // canonicalRequest() keeps both lists in the same order.
    SigV4Signer::Request probe;
    probe.headers = headers;
    QByteArray names;
    for (const auto& [name, value] : canonicalHeaders(probe)) {
        if (!names.isEmpty())
            names += ';';
        names += name;
    }
    return names;
}

QByteArray SigV4Signer::canonicalRequest(const Request& request) const
{
    QByteArray headerLines;
    for (const auto& [name, value] : canonicalHeaders(request))
        headerLines += name + ':' + value + '\n';
    // headerLines already ends in a line break, so the next one makes the blank line the format
    // requires. encodedPath and payloadHash go in as they are; the caller must have encoded and
    // hashed them.
    return request.method + '\n' + request.encodedPath + '\n' + canonicalQuery(request.query) + '\n'
        + headerLines + '\n' + signedHeaderNames(request.headers) + '\n' + request.payloadHash;
}

QByteArray SigV4Signer::scope(const QDateTime& now) const
{
    return day(now) + '/' + m_region.toUtf8() + '/' + m_service.toUtf8() + QByteArrayLiteral("/aws4_request");
}

QByteArray SigV4Signer::stringToSign(const QByteArray& canonicalRequest, const QDateTime& now) const
{
    return kAlgorithm + '\n' + amzDate(now) + '\n' + scope(now) + '\n' + sha256Hex(canonicalRequest);
}

QByteArray SigV4Signer::signature(const QByteArray& stringToSign, const QString& secretAccessKey,
                                  const QDateTime& now) const
{
    // Each step narrows the key to a day, a region, a service and the closing constant, in the
    // order of scope(). A now from another day than the one in stringToSign gives a signature that
    // doesn't match.
    QByteArray key = hmac(QByteArrayLiteral("AWS4") + secretAccessKey.toUtf8(), day(now));
    key = hmac(key, m_region.toUtf8());
    key = hmac(key, m_service.toUtf8());
    key = hmac(key, "aws4_request");
    return hmac(key, stringToSign).toHex();
}

void SigV4Signer::sign(Request& request, const AWSCredentials& credentials, const QDateTime& now) const
{
    // The date and token are set before the canonical request is built, so that the signature
    // covers them; a header added after sign() is not covered. Authorization comes last because it
    // holds the signature itself.
    request.headers.set(QByteArrayLiteral("x-amz-date"), amzDate(now));
    if (credentials.sessionToken)
        request.headers.set(QByteArrayLiteral("x-amz-security-token"), credentials.sessionToken->toUtf8());
    const QByteArray toSign = stringToSign(canonicalRequest(request), now);
    const QByteArray authorization = kAlgorithm + " Credential=" + credentials.accessKeyId.toUtf8() + '/'
        + scope(now) + ", SignedHeaders=" + signedHeaderNames(request.headers)
        + ", Signature=" + signature(toSign, credentials.secretAccessKey, now);
    request.headers.set(QByteArrayLiteral("Authorization"), authorization);
}

QByteArray SigV4Signer::presignedQuery(const Request& request, const AWSCredentials& credentials,
                                       const QDateTime& now, qint64 expiresSeconds) const
{
    // Works on a copy, so the caller's request keeps its query and payload hash. The fixed payload
    // text stands in for a body hash, which a link can't know beforehand.
    Request presigned = request;
    presigned.payloadHash = QByteArrayLiteral("UNSIGNED-PAYLOAD");
    presigned.query.append(QueryItem("X-Amz-Algorithm", kAlgorithm));
    presigned.query.append(
        QueryItem("X-Amz-Credential", credentials.accessKeyId.toUtf8() + '/' + scope(now)));
    presigned.query.append(QueryItem("X-Amz-Date", amzDate(now)));
    presigned.query.append(QueryItem("X-Amz-Expires", QByteArray::number(expiresSeconds)));
    if (credentials.sessionToken)
        presigned.query.append(QueryItem("X-Amz-Security-Token", credentials.sessionToken->toUtf8()));
    presigned.query.append(QueryItem("X-Amz-SignedHeaders", signedHeaderNames(presigned.headers)));
    // All parameters but the signature must be in the query by now, as the signature covers them.
    // The credential is appended with plain slashes, because canonicalQuery() encodes them, once,
    // to %2F.
    const QByteArray toSign = stringToSign(canonicalRequest(presigned), now);
    // The same canonical form is returned as was signed, without a leading "?". The signature is
    // hex and needs no encoding.
    return canonicalQuery(presigned.query)
        + "&X-Amz-Signature=" + signature(toSign, credentials.secretAccessKey, now);
}
