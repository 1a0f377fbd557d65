#pragma once

#include "TessalCore/s3/AWSCredentials.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpBodySink;
class HttpBodySource;
class HttpClient;
class HttpHeaders;
struct HttpResponse;

// The library's S3 API client on its own HTTP client: every request signed
// with Signature V4 (the body's SHA-256 included), keys encoded as SigV4
// wants them. A custom endpoint is addressed path-style (the bucket is the
// first path segment); AWS is addressed virtual-host style, except buckets
// with dots, whose host names no certificate covers. Calls block, so they
// run on workers; any number may run at once. Failures throw S3Error for
// what the server refused (a 200 whose body is an <Error> included),
// NetworkError for what never got an answer, and whatever the credential
// source throws.
class S3Client
{
public:
    struct Configuration
    {
        QString region = QStringLiteral("us-east-1");
        // An S3-compatible server (http or https, optionally with a base path).
        std::optional<QUrl> endpoint;
        // Asked before every request, so refreshed keys take effect.
        std::function<AWSCredentials()> credentials;
        // The process's shared client when null.
        HttpClient* http = nullptr;
        // The system clock when null; requests are signed with its wall time.
        const Clock* clock = nullptr;
        // Waits out a retry's backoff; true when the wait ended by a cancel.
        // The thread's transfer token when null.
        std::function<bool(std::chrono::milliseconds)> retryWait;
    };

    // A request that met 500, 502, 503, 504 or a connection lost before the
    // headers is sent again, signed anew, up to this many attempts in all,
    // after a wait drawn from 0 up to the backoff (full jitter): only while
    // its body can start over and no byte of a response reached the sink.
    static constexpr int maxAttempts = 3;
    static constexpr std::chrono::milliseconds firstBackoff{100};
    static constexpr std::chrono::milliseconds longestBackoff{5000};

    struct ListRequest
    {
        QString prefix;
        std::optional<QString> delimiter;
        std::optional<QString> continuationToken;
        std::optional<int> maxKeys;
    };

    struct ListedObject
    {
        QString key;
        std::optional<qint64> size;
        std::optional<QDateTime> lastModified;
    };

    struct ListPage
    {
        QList<ListedObject> contents;
        QStringList commonPrefixes;
        std::optional<QString> nextContinuationToken;
    };

    struct ObjectHead
    {
        std::optional<qint64> contentLength;
        std::optional<QString> contentType;
        std::optional<QString> etag;
        std::optional<QDateTime> lastModified;
    };

    struct PresignedURL
    {
        QUrl url;
        // When the address stops working: the asked lifetime, cut short to
        // when the signing credentials expire and to SigV4's seven days.
        QDateTime expiresAt;
    };

    struct Part
    {
        int number = 0;
        QString etag;
    };

    struct ListedPart
    {
        int number = 0;
        QString etag;
        qint64 size = 0;
    };

    struct PartsPage
    {
        QList<ListedPart> parts;
        bool isTruncated = false;
        std::optional<int> nextPartNumberMarker;
    };

    // A key DeleteObjects could not delete, as the server said why.
    struct DeleteFailure
    {
        QString key;
        QString code;
        QString message;
    };

    // A body read from a source as it is sent; its SHA-256 (lower-case hex)
    // is signed, so the source must hash the same bytes it sends.
    struct StreamedBody
    {
        std::shared_ptr<HttpBodySource> source;
        QByteArray sha256Hex;
    };

    // The longest a presigned address may live under Signature V4.
    static constexpr qint64 maxPresignSeconds = 7 * 24 * 3600;

    explicit S3Client(Configuration configuration);

    const Configuration& configuration() const { return m_configuration; }

    void headBucket(const QString& bucket) const;
    ListPage listObjectsV2(const QString& bucket, const ListRequest& request) const;
    ObjectHead headObject(const QString& bucket, const QString& key) const;
    QByteArray getObject(const QString& bucket, const QString& key) const;
    // Streams the body into sink, whose begin() sees a successful status
    // first (200 or 206); a refusal throws and never reaches the sink. With
    // rangeStart the request asks for the bytes from there to the end; with
    // ifMatch a changed object answers 412 PreconditionFailed.
    HttpResponse getObject(const QString& bucket, const QString& key, HttpBodySink& sink,
                           std::optional<qint64> rangeStart, const std::optional<QString>& ifMatch) const;
    void putObject(const QString& bucket, const QString& key, const QByteArray& body) const;
    void putObject(const QString& bucket, const QString& key, const StreamedBody& body) const;

    // The upload id, or nothing when the answer carries none.
    std::optional<QString> createMultipartUpload(const QString& bucket, const QString& key) const;
    // The part's ETag, or nothing when the answer carries none.
    std::optional<QString> uploadPart(const QString& bucket, const QString& key, const QString& uploadId,
                                      int partNumber, const StreamedBody& body) const;
    // parts in ascending number; a 200 carrying an <Error> throws.
    void completeMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId,
                                 const QList<Part>& parts) const;
    void abortMultipartUpload(const QString& bucket, const QString& key, const QString& uploadId) const;
    PartsPage listParts(const QString& bucket, const QString& key, const QString& uploadId,
                        std::optional<int> partNumberMarker) const;
    // Server-side copy; the source goes in x-amz-copy-source, SigV4-encoded.
    void copyObject(const QString& bucket, const QString& sourceKey, const QString& destinationKey) const;
    // Part partNumber of the upload copied by the server from the bytes
    // first..last of sourceKey; its ETag, or nothing when the answer carries
    // none. A 200 carrying an <Error> throws.
    std::optional<QString> uploadPartCopy(const QString& bucket, const QString& key, const QString& uploadId,
                                          int partNumber, const QString& sourceKey, qint64 first,
                                          qint64 last) const;
    void deleteObject(const QString& bucket, const QString& key) const;
    // At most 1,000 keys; answers the keys the server could not delete.
    QList<DeleteFailure> deleteObjects(const QString& bucket, const QStringList& keys) const;

    // A GET address anyone may use until it expires; nothing is sent.
    // Credentials that have already expired throw S3Error "ExpiredToken".
    PresignedURL presignGet(const QString& bucket, const QString& key, qint64 expiresSeconds) const;

    // The address of a key: scheme, host and the encoded path.
    QUrl objectUrl(const QString& bucket, const QString& key) const;

private:
    struct Call;
    struct Target
    {
        QUrl base;
        QByteArray encodedPath;
    };

    Target target(const QString& bucket, const QString& key) const;
    HttpResponse send(Call& call, QByteArray* body, HttpBodySink* sink = nullptr) const;
    HttpResponse sendOnce(Call& call, QByteArray* body, HttpBodySink* sink, bool& delivered) const;
    // Waits before the next attempt; throws operationCancelled on a cancel.
    void waitBeforeAttempt(int attempt) const;
    QDateTime now() const;

    Configuration m_configuration;
};
