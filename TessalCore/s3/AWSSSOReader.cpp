/*
 * Both functions parse a JSON text and return a result only if its required fields are there. They
 * keep no state and do no input or output: the caller supplies the bytes and, for the login, the
 * current time.
 */
#include "TessalCore/s3/AWSSSOReader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// The widest span of milliseconds a date of ECMAScript holds, well inside QDateTime's.
constexpr double kMostMilliseconds = 8.64e15;

}  // namespace

namespace AWSSSOReader {

std::optional<QByteArray> cachedToken(const QByteArray& json, const QDateTime& now)
{
    // Text that is not JSON gives an empty object, so it ends in the same check as missing fields.
    // A login that expires exactly at now is already refused.
    const QJsonObject cache = QJsonDocument::fromJson(json).object();
    const QString token = cache.value(QStringLiteral("accessToken")).toString();
    const QDateTime expires
        = QDateTime::fromString(cache.value(QStringLiteral("expiresAt")).toString(), Qt::ISODate);
    if (token.isEmpty() || !expires.isValid() || expires <= now)
        return std::nullopt;
    return token.toUtf8();
}

std::optional<AWSCredentials> roleCredentials(const QByteArray& json)
{
    const QJsonObject role
        = QJsonDocument::fromJson(json).object().value(QStringLiteral("roleCredentials")).toObject();
    AWSCredentials credentials;
    credentials.accessKeyId = role.value(QStringLiteral("accessKeyId")).toString();
    credentials.secretAccessKey = role.value(QStringLiteral("secretAccessKey")).toString();
    credentials.sessionToken = role.value(QStringLiteral("sessionToken")).toString();
    if (credentials.accessKeyId.isEmpty() || credentials.secretAccessKey.isEmpty())
        return std::nullopt;
    const double expiration = role.value(QStringLiteral("expiration")).toDouble();
    // The range is checked before the cast, because converting a double too large for qint64 is
    // undefined. A missing expiration reads as 0 and so becomes the start of 1970.
    if (std::abs(expiration) <= kMostMilliseconds)
        credentials.expiration = QDateTime::fromMSecsSinceEpoch(qint64(expiration), Qt::UTC);
    return credentials;
}

}  // namespace AWSSSOReader
