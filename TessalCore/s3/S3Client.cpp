/*
 * Each S3 operation is described as a Call, which send() passes to sendOnce() until an attempt
 * succeeds or its failure is final. sendOnce() works out the address, signs the request with the
 * credentials and time of that attempt, and routes the response either to the caller's sink or to
 * a buffer. Refusals become S3Error, and XML answers go on to S3AnswerReader. Repeating is allowed
 * only while the caller has received nothing and a streamed body can be rewound. Presigned links
 * use the same addressing and signer but send nothing.
 */
#include "TessalCore/s3/S3Client.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/http/HttpBodySource.h"
#include "TessalCore/http/HttpBufferSink.h"
#include "TessalCore/http/HttpClient.h"
#include "TessalCore/http/HttpDate.h"
#include "TessalCore/http/HttpOrigin.h"
#include "TessalCore/http/HttpRequest.h"
#include "TessalCore/http/HttpResponse.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/s3/S3AnswerReader.h"
#include "TessalCore/s3/S3Error.h"
#include "TessalCore/s3/SigV4Signer.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <thread>

namespace {

const QString kService = QStringLiteral("s3");

// Content-MD5 carries the raw digest in base64, not in hexadecimal: the 16 bytes of an MD5 become
// 24 characters.
QByteArray md5Base64(const QByteArray& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toBase64();
}

// Escapes the markup characters and double quotes, so a key "a&b" is sent as "a&amp;b" and a
// quoted ETag stays intact.
QByteArray xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Supplies an error code where the body names none, as with a HEAD request, whose response has no
// body. A status without a name of its own, say 429, becomes "HTTP429".
QString statusCode(int status)
{
    switch (status) {
    case 301: return QStringLiteral("PermanentRedirect");
    case 400: return QStringLiteral("BadRequest");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("NotFound");
    case 412: return QStringLiteral("PreconditionFailed");
    default: return QStringLiteral("HTTP%1").arg(status);
    }
}

// Hands a successful body to the caller's sink and keeps a refusal's body
// apart, where it is read as the error it names.
class SuccessOrRefusalSink : public HttpBodySink
{
public:
    explicit SuccessOrRefusalSink(HttpBodySink& target)
        : m_target(target)
    {
    }

    void begin(int statusCode, const HttpHeaders& headers) override
    {
        m_began = true;
        // Decided once from the head; every later write follows it. The caller's sink therefore
        // never sees begin() or any bytes of a refusal.
        m_success = statusCode >= 200 && statusCode < 300;
        if (m_success)
            m_target.begin(statusCode, headers);
    }
    void write(const char* data, qsizetype size) override
    {
        if (m_success) {
            // Stays true once set, and an empty write does not count as delivery.
            m_delivered = m_delivered || size > 0;
            m_target.write(data, size);
        } else {
            m_refusal.write(data, size);
        }
    }
    QByteArray takeRefusal() { return m_refusal.take(); }
    // Whether the head of a response came, and any of a success's bytes.
    bool began() const { return m_began; }
    bool succeeded() const { return m_success; }
    bool delivered() const { return m_delivered; }

private:
    HttpBodySink& m_target;
    HttpBufferSink m_refusal;
    bool m_success = false;
    bool m_began = false;
    bool m_delivered = false;
};

// A streamed body starts over for the next attempt, where its source can.
bool restartedBody(HttpBodySource* source)
{
    // A body held in memory is sent from the Call again and needs no rewinding.
    if (!source)
        return true;
    try {
        source->restart();
        return true;
    } catch (const TessalError&) {
        // Not being able to rewind is no error of its own: send() then rethrows the failure that
        // made it ask.
        return false;
    }
}

// Server faults that may be gone on the next attempt. Others, such as 403 or 501, are thrown at
// once.
bool isPassingFault(int status)
{
    return status == 500 || status == 502 || status == 503 || status == 504;
}

// The source is named as bucket, slash and key, encoded in one go because it travels in a header
// and not in the path.
QByteArray copySource(const QString& bucket, const QString& key)
{
    return SigV4Signer::uriEncode(bucket.toUtf8() + '/' + PathCodec::encode(key), true);
}

}  // namespace

// One request, independent of the attempt that sends it. The operations fill it by position, so a
// new or moved member changes the meaning of their initialisers.
struct S3Client::Call
{
    QByteArray method;
    QString bucket;
    // Empty for requests to the bucket itself.
    QString key;
    QList<SigV4Signer::QueryItem> query;
    HttpHeaders headers;
    QByteArray body;
    // API answers are XML and may be an <Error> under a 200; an object's
    // body is the object's, whatever it holds.
    bool answerIsApiXml = false;
    // Sent instead of body when set.
    std::optional<StreamedBody> streamed;
};

S3Client::S3Client(Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

// Always in UTC, from the configured clock if there is one, so that signatures and expiry checks
// share one source of time.
QDateTime S3Client::now() const
{
    return (m_configuration.clock ? *m_configuration.clock : Clock::system()).wallNow().toUTC();
}

// Splits the address into a base without path and a path that is already encoded, because the
// signature must cover exactly the path that is sent. A configured endpoint puts the bucket in the
// path; otherwise it goes into the host name, unless it contains a dot.
S3Client::Target S3Client::target(const QString& bucket, const QString& key) const
{
    const QByteArray encodedKey = SigV4Signer::uriEncode(PathCodec::encode(key), true);
    const QByteArray encodedBucket = SigV4Signer::uriEncode(bucket.toUtf8(), false);
    // Path-style requests of the bucket itself name it without a "/" after.
    const QByteArray objectPath = key.isEmpty() ? QByteArray() : '/' + encodedKey;
    if (m_configuration.endpoint) {
        QUrl base = *m_configuration.endpoint;
        QByteArray basePath = base.path(QUrl::FullyEncoded).toUtf8();
        // With the endpoint path "/base/", bucket "b" and key "k" this gives "/base/b/k"; without
        // the trimming there would be a double slash.
        while (basePath.endsWith('/'))
            basePath.chop(1);
        // The path is returned separately and appended by the callers, so leaving it in the base
        // would repeat it.
        base.setPath({});
        base.setQuery(QString());
        return {base, basePath + '/' + encodedBucket + objectPath};
    }
    const QString regionalHost = QStringLiteral("s3.%1.amazonaws.com").arg(m_configuration.region);
    QUrl base;
    base.setScheme(QStringLiteral("https"));
    // The wildcard certificate for the regional host covers a single label, so "my.bucket" as part
    // of the host name would fail the TLS check. Such a bucket goes into the path instead.
    if (bucket.contains(QLatin1Char('.'))) {
        base.setHost(regionalHost);
        return {base, '/' + encodedBucket + objectPath};
    }
    base.setHost(bucket + QLatin1Char('.') + regionalHost);
    // With an empty key this is "/", the bucket's own address in this style.
    return {base, '/' + encodedKey};
}

QUrl S3Client::objectUrl(const QString& bucket, const QString& key) const
{
    const Target where = target(bucket, key);
    // Joined as encoded bytes, so that QUrl takes the escapes as they stand and does not encode
    // them again.
    return QUrl::fromEncoded(where.base.toEncoded() + where.encodedPath, QUrl::StrictMode);
}

// Returns the first successful response or throws the last failure. body receives a buffered
// answer; sink, if given, receives the content directly.
HttpResponse S3Client::send(Call& call, QByteArray* body, HttpBodySink* sink) const
{
    for (int attempt = 1;; ++attempt) {
        bool delivered = false;
        try {
            return sendOnce(call, body, sink, delivered);
        } catch (const S3Error& error) {
            // The rewinding test stands last because it has an effect: the source is restarted
            // only when another attempt will really follow.
            if (attempt == maxAttempts || delivered || !isPassingFault(error.httpStatus())
                || !restartedBody(call.streamed ? call.streamed->source.get() : nullptr))
                throw;
        } catch (const NetworkError& error) {
            // Among network failures only a lost connection is repeated; the others are thrown at
            // once.
            if (attempt == maxAttempts || delivered
                || error.code() != NetworkError::Code::networkConnectionLost
                || !restartedBody(call.streamed ? call.streamed->source.get() : nullptr))
                throw;
        }
        // Outside the try block, so a cancellation thrown during the wait leaves the loop at once.
        waitBeforeAttempt(attempt);
    }
}

void S3Client::waitBeforeAttempt(int attempt) const
{
    // The limit doubles with each failure: one, two, then four times firstBackoff, up to
    // longestBackoff. The wait is drawn at random from 0 up to and including that limit, which
    // spreads out clients that failed together.
    const qint64 backoff = std::min<qint64>(longestBackoff.count(), firstBackoff.count() << (attempt - 1));
    const std::chrono::milliseconds wait(QRandomGenerator::global()->bounded(backoff + 1));
    bool cancelled = false;
    // A configured wait replaces the real one, and its result of true counts as a cancellation.
    // Without it, the current transfer's token can cut the wait short; with neither, the thread
    // just sleeps.
    if (m_configuration.retryWait) {
        cancelled = m_configuration.retryWait(wait);
    } else if (const std::shared_ptr<TransferCancellationToken> token
               = TransferCancellationToken::current()) {
        cancelled = token->waitForCancellation(wait);
    } else {
        std::this_thread::sleep_for(wait);
    }
    if (cancelled)
        throw TessalError::operationCancelled();
}

// Makes one attempt. delivered tells send() whether a repeat is ruled out, and it is set on the
// throwing path as well.
HttpResponse S3Client::sendOnce(Call& call, QByteArray* body, HttpBodySink* sink, bool& delivered) const
{
    const Target where = target(call.bucket, call.key);
    const std::optional<HttpOrigin> origin = HttpOrigin::fromUrl(where.base);
    if (!origin)
        throw NetworkError(NetworkError::Code::invalidRequest, where.base.host(),
                           QStringLiteral("The S3 endpoint is not an http or https address"));
    // Asked for on every attempt, so a repeat can use credentials renewed in the meantime.
    const AWSCredentials credentials = m_configuration.credentials();

    SigV4Signer::Request signing;
    signing.method = call.method;
    signing.encodedPath = where.encodedPath;
    signing.query = call.query;
    signing.host = origin->hostHeader();
    signing.headers = call.headers;
    // A streamed body brings its own hash, so its source is not read here just to sign the
    // request.
    signing.payloadHash = call.streamed ? call.streamed->sha256Hex : SigV4Signer::sha256Hex(call.body);
    // Has to be set before sign(), so that the signature covers this header too.
    signing.headers.set(QByteArrayLiteral("x-amz-content-sha256"), signing.payloadHash);
    SigV4Signer(m_configuration.region, kService).sign(signing, credentials, now());

    HttpRequest request;
    request.method = call.method;
    QByteArray encoded = where.base.toEncoded() + where.encodedPath;
    const QByteArray query = SigV4Signer::canonicalQuery(call.query);
    if (!query.isEmpty())
        encoded += '?' + query;
    request.url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // Taken from the signed request, after signing, so the headers sent are the ones the signature
    // was made for.
    request.headers = signing.headers;
    request.body = call.body;
    if (call.streamed)
        request.bodySource = call.streamed->source;

    HttpClient& http = m_configuration.http ? *m_configuration.http : HttpClient::shared();
    HttpBufferSink buffer;
    SuccessOrRefusalSink routed(sink ? *sink : buffer);
    HttpResponse response;
    try {
        response = http.send(request, routed);
    } catch (const NetworkError&) {
        // Lost after the head came: the answer has begun and is not asked again.
        delivered = routed.began();
        throw;
    }
    // Also true for an API answer that arrived under a 200 but holds an error, so send() does not
    // repeat that one.
    delivered = routed.delivered();
    // With a sink, a success has already gone there and this is empty. Without one, the bytes come
    // from the buffer on success and from the refusal otherwise.
    QByteArray received = sink || !routed.succeeded() ? routed.takeRefusal() : buffer.take();
    const bool failed = response.statusCode < 200 || response.statusCode >= 300;
    if (failed || call.answerIsApiXml) {
        if (std::optional<S3Error> error
            = S3Error::fromXml(received, response.statusCode, call.bucket, call.key))
            throw *error;
    }
    // Reached when the body named no error. A HEAD answered with 404 becomes "NotFound" here.
    if (failed)
        throw S3Error(statusCode(response.statusCode), response.statusCode, call.bucket, call.key);
    if (body)
        *body = std::move(received);
    return response;
}

// Returning normally means the bucket answered with a success; every refusal arrives as an
// exception.
void S3Client::headBucket(const QString& bucket) const
{
    Call call{"HEAD", bucket, {}, {}, {}, {}, false, {}};
    send(call, nullptr);
}

// Fetches a single page. To go on, the caller passes the page's nextContinuationToken back as
// continuationToken. The prefix is sent even when empty, the other options only when set.
S3Client::ListPage S3Client::listObjectsV2(const QString& bucket, const ListRequest& request) const
{
    Call call{"GET", bucket, {}, {}, {}, {}, true, {}};
    call.query.append(SigV4Signer::QueryItem("list-type", "2"));
    call.query.append(SigV4Signer::QueryItem("prefix", request.prefix.toUtf8()));
    if (request.delimiter)
        call.query.append(SigV4Signer::QueryItem("delimiter", request.delimiter->toUtf8()));
    if (request.continuationToken)
        call.query.append(SigV4Signer::QueryItem("continuation-token", request.continuationToken->toUtf8()));
    if (request.maxKeys)
        call.query.append(SigV4Signer::QueryItem("max-keys", QByteArray::number(*request.maxKeys)));
    QByteArray body;
    send(call, &body);
    return S3AnswerReader::listPage(body, bucket);
}

S3Client::ObjectHead S3Client::headObject(const QString& bucket, const QString& key) const
{
    Call call{"HEAD", bucket, key, {}, {}, {}, false, {}};
    const HttpResponse response = send(call, nullptr);
    ObjectHead head;
    bool ok = false;
    const qint64 length = response.headers.value("Content-Length").toLongLong(&ok);
    // A missing or unreadable header leaves ok false, and the length keeps its default instead of
    // becoming 0.
    if (ok)
        head.contentLength = length;
    if (response.headers.contains("Content-Type"))
        head.contentType = QString::fromUtf8(response.headers.value("Content-Type"));
    if (response.headers.contains("ETag"))
        head.etag = QString::fromUtf8(response.headers.value("ETag"));
    if (const std::optional<QDateTime> modified = HttpDate::parse(response.headers.value("Last-Modified")))
        head.lastModified = *modified;
    return head;
}

QByteArray S3Client::getObject(const QString& bucket, const QString& key) const
{
    Call call{"GET", bucket, key, {}, {}, {}, false, {}};
    // The object's content, asked for whole, is not protocol text: only a
    // refusal's body has a limit.
    HttpBufferSink content(HttpBufferSink::unlimited);
    // A connection lost after the head came is not retried, so content cannot hold bytes of two
    // attempts.
    send(call, nullptr, &content);
    return content.take();
}

void S3Client::putObject(const QString& bucket, const QString& key, const QByteArray& body) const
{
    Call call{"PUT", bucket, key, {}, {}, body, false, {}};
    send(call, nullptr);
}

HttpResponse S3Client::getObject(const QString& bucket, const QString& key, HttpBodySink& sink,
                                 std::optional<qint64> rangeStart,
                                 const std::optional<QString>& ifMatch) const
{
    Call call{"GET", bucket, key, {}, {}, {}, false, {}};
    // The range is open at the end: a start of 1000 sends "bytes=1000-". A server may ignore it
    // and answer 200 with the whole object, which the caller can tell from 206 in the returned
    // response.
    if (rangeStart)
        call.headers.add(QByteArrayLiteral("Range"), "bytes=" + QByteArray::number(*rangeStart) + '-');
    // If the object no longer has this ETag, the server refuses with 412 and the sink is left
    // untouched, so a resumed download does not mix two versions.
    if (ifMatch)
        call.headers.add(QByteArrayLiteral("If-Match"), ifMatch->toUtf8());
    return send(call, nullptr, &sink);
}

void S3Client::putObject(const QString& bucket, const QString& key, const StreamedBody& body) const
{
    Call call{"PUT", bucket, key, {}, {}, {}, false, body};
    send(call, nullptr);
}

// Returns the id that ties the later part, completion and abort requests together, or nothing if
// the answer holds none or an empty one.
std::optional<QString> S3Client::createMultipartUpload(const QString& bucket, const QString& key) const
{
    Call call{"POST", bucket, key, {{"uploads", {}}}, {}, {}, true, {}};
    QByteArray answer;
    send(call, &answer);
    std::optional<QString> uploadId = S3AnswerReader::rootChildText(answer, QLatin1String("UploadId"));
    if (uploadId && uploadId->isEmpty())
        return std::nullopt;
    return uploadId;
}

// The ETag comes from the response header and is what completeMultipartUpload() needs for this
// part. Nothing is returned if the server sent none, although the upload itself was accepted.
std::optional<QString> S3Client::uploadPart(const QString& bucket, const QString& key,
                                            const QString& uploadId, int partNumber,
                                            const StreamedBody& body) const
{
    Call call{"PUT", bucket, key, {}, {}, {}, false, body};
    call.query.append(SigV4Signer::QueryItem("partNumber", QByteArray::number(partNumber)));
    call.query.append(SigV4Signer::QueryItem("uploadId", uploadId.toUtf8()));
    const HttpResponse response = send(call, nullptr);
    const QByteArray etag = response.headers.value("ETag");
    if (etag.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(etag);
}

// Parts are written in the order given, and S3 expects ascending part numbers. The answer is read
// as API XML because S3 can report a failed completion under a 200.
void S3Client::completeMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId,
                                       const QList<Part>& parts) const
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompleteMultipartUpload>";
    for (const Part& part : parts)
        xml += "<Part><ETag>" + xmlEscaped(part.etag) + "</ETag><PartNumber>"
            + QByteArray::number(part.number) + "</PartNumber></Part>";
    xml += "</CompleteMultipartUpload>";
    Call call{"POST", bucket, key, {{"uploadId", uploadId.toUtf8()}}, {}, xml, true, {}};
    call.headers.add(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml"));
    send(call, nullptr);
}

void S3Client::abortMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId) const
{
    Call call{"DELETE", bucket, key, {{"uploadId", uploadId.toUtf8()}}, {}, {}, false, {}};
    send(call, nullptr);
}

// One page of the parts uploaded so far; the marker is the previous page's nextPartNumberMarker,
// and without it the list starts at the beginning.
S3Client::PartsPage S3Client::listParts(const QString& bucket, const QString& key, const QString& uploadId,
                                        std::optional<int> partNumberMarker) const
{
    Call call{"GET", bucket, key, {}, {}, {}, true, {}};
    if (partNumberMarker)
        call.query.append(
            SigV4Signer::QueryItem("part-number-marker", QByteArray::number(*partNumberMarker)));
    call.query.append(SigV4Signer::QueryItem("uploadId", uploadId.toUtf8()));
    QByteArray answer;
    send(call, &answer);
    return S3AnswerReader::partsPage(answer, bucket, key);
}

// The server copies within one bucket, and no content passes through this client. A copy can fail
// under a 200 as well, hence the check of the answer as API XML.
void S3Client::copyObject(const QString& bucket, const QString& sourceKey,
                          const QString& destinationKey) const
{
    Call call{"PUT", bucket, destinationKey, {}, {}, {}, true, {}};
    call.headers.add(QByteArrayLiteral("x-amz-copy-source"), copySource(bucket, sourceKey));
    send(call, nullptr);
}

std::optional<QString> S3Client::uploadPartCopy(const QString& bucket, const QString& key,
                                                const QString& uploadId, int partNumber,
                                                const QString& sourceKey, qint64 first, qint64 last) const
{
    Call call{"PUT", bucket, key, {}, {}, {}, true, {}};
    call.query.append(SigV4Signer::QueryItem("partNumber", QByteArray::number(partNumber)));
    call.query.append(SigV4Signer::QueryItem("uploadId", uploadId.toUtf8()));
    call.headers.add(QByteArrayLiteral("x-amz-copy-source"), copySource(bucket, sourceKey));
    // Both ends are included: first 0 and last 5242879 copy 5242880 bytes, which is 5 MiB.
    call.headers.add(QByteArrayLiteral("x-amz-copy-source-range"),
                     "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last));
    QByteArray answer;
    send(call, &answer);
    // For a copied part the ETag stands in the answer's XML, not in a header as with uploadPart().
    std::optional<QString> etag = S3AnswerReader::rootChildText(answer, QLatin1String("ETag"));
    if (etag && etag->isEmpty())
        return std::nullopt;
    return etag;
}

void S3Client::deleteObject(const QString& bucket, const QString& key) const
{
    Call call{"DELETE", bucket, key, {}, {}, {}, false, {}};
    send(call, nullptr);
}

// Sends all keys in one request, and S3 takes at most 1000 at a time. The result lists keys that
// failed one by one; a refusal of the whole request is thrown instead.
QList<S3Client::DeleteFailure> S3Client::deleteObjects(const QString& bucket, const QStringList& keys) const
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Delete>";
    for (const QString& key : keys)
        xml += "<Object><Key>" + xmlEscaped(key) + "</Key></Object>";
    xml += "</Delete>";
    // Deleting a key twice is harmless, so send() may repeat it after a 5xx.
    Call call{"POST", bucket, {}, {{"delete", {}}}, {}, xml, true, {}};
    // Computed over exactly the bytes that are sent, so xml must not change after this point.
    call.headers.add(QByteArrayLiteral("Content-MD5"), md5Base64(xml));
    call.headers.add(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml"));
    QByteArray body;
    send(call, &body);
    return S3AnswerReader::deleteFailures(body);
}

// Computed locally without a request, which is why the error below carries status 0.
S3Client::PresignedURL S3Client::presignGet(const QString& bucket, const QString& key,
                                            qint64 expiresSeconds) const
{
    const AWSCredentials credentials = m_configuration.credentials();
    const QDateTime signedAt = now();
    // A request for 0 seconds is raised to 1, and one beyond maxPresignSeconds is cut down to it.
    qint64 lifetime = std::clamp<qint64>(expiresSeconds, 1, maxPresignSeconds);
    if (credentials.expiration) {
        const qint64 left = signedAt.secsTo(*credentials.expiration);
        if (left < 1)
            throw S3Error(QStringLiteral("ExpiredToken"), 0, bucket, key,
                          QStringLiteral("The credentials that would sign the link have expired"));
        // A link does not outlive the credentials that signed it: asked for 3600 seconds with 600
        // left, it is made for 600.
        lifetime = std::min(lifetime, left);
    }
    const Target where = target(bucket, key);
    SigV4Signer::Request signing;
    signing.method = "GET";
    signing.encodedPath = where.encodedPath;
    signing.host = HttpOrigin::fromUrl(where.base).value_or(HttpOrigin{}).hostHeader();
    const QByteArray query = SigV4Signer(m_configuration.region, kService)
                                 .presignedQuery(signing, credentials, signedAt, lifetime);
    // The expiry is counted from the same signedAt that went into the signature, so the time
    // reported matches the link.
    return {QUrl::fromEncoded(where.base.toEncoded() + where.encodedPath + '?' + query, QUrl::StrictMode),
            signedAt.addSecs(lifetime)};
}
