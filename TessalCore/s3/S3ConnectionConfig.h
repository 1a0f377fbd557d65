#pragma once

#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// How to reach one bucket: static keys or a named AWS profile, the region,
// and the endpoint of an S3-compatible server (absent for AWS itself). Two
// providers show the same storage exactly when their records are equal.
struct S3ConnectionConfig
{
    QString accessKeyId;
    QString secretAccessKey;
    QString region = QStringLiteral("us-east-1");
    QString bucket;
    std::optional<QString> endpoint;
    // A profile of the user's AWS shared files; when not empty it decides
    // the credentials and the two keys are not used.
    std::optional<QString> profileName;

    // "s3://" and the bucket.
    QString displayURL() const;
    // Whether a profile name is present, even an empty one (which connects
    // with the static keys).
    bool usesProfileAuth() const { return profileName.has_value(); }

    // The four texts always, endpoint and profileName when present.
    QJsonObject toJson() const;
    // Nothing without "bucket" or when a known key holds another type;
    // missing keys default to empty texts and region "us-east-1".
    static std::optional<S3ConnectionConfig> fromJson(const QJsonObject& object);

    // An S3-compatible server such as MinIO at endpoint, region "us-east-1".
    static S3ConnectionConfig minio(const QString& endpoint, const QString& accessKeyId,
                                    const QString& secretAccessKey, const QString& bucket);
    // DigitalOcean Spaces: https://<region>.digitaloceanspaces.com.
    static S3ConnectionConfig doSpaces(const QString& region, const QString& accessKeyId,
                                       const QString& secretAccessKey, const QString& bucket);
    // Backblaze B2's S3 interface: https://s3.<region>.backblazeb2.com.
    static S3ConnectionConfig backblazeB2(const QString& region, const QString& keyId,
                                          const QString& applicationKey, const QString& bucket);

    bool operator==(const S3ConnectionConfig&) const = default;
};

// Never prints the secret.
void PrintTo(const S3ConnectionConfig& config, std::ostream* os);
