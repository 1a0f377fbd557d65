#pragma once

#include "TessalCore/http/HttpHeaders.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

struct AWSCredentials;

// AWS Signature Version 4 for one region and service: the Authorization
// header over a request's canonical form, or the same signature carried in
// the query of a presigned address. Pure and thread-safe.
class SigV4Signer
{
public:
    // A query parameter as raw bytes; the signer encodes it.
    using QueryItem = std::pair<QByteArray, QByteArray>;

    struct Request
    {
        QByteArray method;
        // The path as it goes on the wire, already encoded with uriEncode.
        QByteArray encodedPath;
        QList<QueryItem> query;
        // The Host value the HTTP client will send; signed, not added.
        QByteArray host;
        // Every field here is signed; x-amz-date, x-amz-security-token and
        // Authorization are added by sign().
        HttpHeaders headers;
        // The hex SHA-256 of the body, or "UNSIGNED-PAYLOAD".
        QByteArray payloadHash;
    };

    SigV4Signer(QString region, QString service);

    void sign(Request& request, const AWSCredentials& credentials, const QDateTime& now) const;
    // The whole query of an address valid for expiresSeconds from now, the
    // request's own items included, ending in X-Amz-Signature.
    QByteArray presignedQuery(const Request& request, const AWSCredentials& credentials, const QDateTime& now,
                              qint64 expiresSeconds) const;

    // RFC 3986 unreserved bytes as they are, every other byte as %XX; "/"
    // stays only when keepSlash (object keys in paths).
    static QByteArray uriEncode(QByteArrayView bytes, bool keepSlash);
    // Encoded, sorted by name then value, joined with "&".
    static QByteArray canonicalQuery(const QList<QueryItem>& query);
    static QByteArray sha256Hex(QByteArrayView bytes);

    // The steps, public for the tests that follow AWS's published examples.
    QByteArray canonicalRequest(const Request& request) const;
    QByteArray stringToSign(const QByteArray& canonicalRequest, const QDateTime& now) const;
    QByteArray signature(const QByteArray& stringToSign, const QString& secretAccessKey,
                         const QDateTime& now) const;

private:
    QByteArray scope(const QDateTime& now) const;
    static QByteArray signedHeaderNames(const HttpHeaders& headers);

    QString m_region;
    QString m_service;
};
