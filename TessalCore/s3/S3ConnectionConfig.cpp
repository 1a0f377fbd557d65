/*
 * Turns a connection record into JSON and back, builds ready records for three S3-compatible
 * providers, and prints one without its secret. Reading is all or nothing: two small readers fill
 * a local record key by key, and the first value of a wrong type makes fromJson answer nothing, so
 * a half-filled record never gets out. The provider builders all go through make, which sets an
 * endpoint and leaves the profile name absent, so those records connect with their static keys.
 */
#include "TessalCore/s3/S3ConnectionConfig.h"

#include <QJsonValue>

#include <ostream>

namespace {

// Absent keys give fallback; a key of another type fails the whole record.
bool readText(const QJsonObject& object, const QString& key, QString& out, const QString& fallback)
{
    // A JSON null is neither undefined nor a string, so for these keys it fails the record instead
    // of giving the fallback.
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        out = fallback;
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// An absent key and a JSON null both leave out as the caller had it, which is no value in a fresh
// record. An empty text counts as a value.
bool readOptionalText(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

S3ConnectionConfig make(QString accessKeyId, QString secretAccessKey, QString region, QString bucket,
                        QString endpoint)
{
    S3ConnectionConfig config;
    config.accessKeyId = std::move(accessKeyId);
    config.secretAccessKey = std::move(secretAccessKey);
    config.region = std::move(region);
    config.bucket = std::move(bucket);
    config.endpoint = std::move(endpoint);
    return config;
}

}  // namespace

QString S3ConnectionConfig::displayURL() const
{
    return QStringLiteral("s3://") + bucket;
}

QJsonObject S3ConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("accessKeyId"), accessKeyId},
                       {QStringLiteral("secretAccessKey"), secretAccessKey},
                       {QStringLiteral("region"), region},
                       {QStringLiteral("bucket"), bucket}};
    // Tested for presence, not for content: an empty text is written too and read back as present,
    // so a record still equals itself after toJson and fromJson.
    if (endpoint)
        object.insert(QStringLiteral("endpoint"), *endpoint);
    if (profileName)
        object.insert(QStringLiteral("profileName"), *profileName);
    return object;
}

std::optional<S3ConnectionConfig> S3ConnectionConfig::fromJson(const QJsonObject& object)
{
    // readText would take a missing bucket for an empty text, so the one required key is checked
    // before the rest.
    if (!object.value(QStringLiteral("bucket")).isString())
        return std::nullopt;
    S3ConnectionConfig config;
    if (!readText(object, QStringLiteral("accessKeyId"), config.accessKeyId, {})
        || !readText(object, QStringLiteral("secretAccessKey"), config.secretAccessKey, {})
        || !readText(object, QStringLiteral("region"), config.region, QStringLiteral("us-east-1"))
        || !readText(object, QStringLiteral("bucket"), config.bucket, {})
        || !readOptionalText(object, QStringLiteral("endpoint"), config.endpoint)
        || !readOptionalText(object, QStringLiteral("profileName"), config.profileName))
        return std::nullopt;
    return config;
}

S3ConnectionConfig S3ConnectionConfig::minio(const QString& endpoint, const QString& accessKeyId,
                                             const QString& secretAccessKey, const QString& bucket)
{
    return make(accessKeyId, secretAccessKey, QStringLiteral("us-east-1"), bucket, endpoint);
}

S3ConnectionConfig S3ConnectionConfig::doSpaces(const QString& region, const QString& accessKeyId,
                                                const QString& secretAccessKey, const QString& bucket)
{
    return make(accessKeyId, secretAccessKey, region, bucket,
                QStringLiteral("https://%1.digitaloceanspaces.com").arg(region));
}

S3ConnectionConfig S3ConnectionConfig::backblazeB2(const QString& region, const QString& keyId,
                                                   const QString& applicationKey, const QString& bucket)
{
    return make(keyId, applicationKey, region, bucket,
                QStringLiteral("https://s3.%1.backblazeb2.com").arg(region));
}

// GoogleTest finds this function by its name when it prints a record; "-" stands for an absent
// endpoint or profile.
void PrintTo(const S3ConnectionConfig& config, std::ostream* os)
{
    *os << "S3ConnectionConfig(" << config.displayURL().toStdString() << ", region "
        << config.region.toStdString() << ", key " << config.accessKeyId.toStdString() << ", endpoint "
        << config.endpoint.value_or(QStringLiteral("-")).toStdString() << ", profile "
        << config.profileName.value_or(QStringLiteral("-")).toStdString() << ")";
}
