#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The keys that sign S3 requests: a static pair, or temporary ones with
// their session token and the time they stop working.
struct AWSCredentials
{
    QString accessKeyId;
    QString secretAccessKey;
    std::optional<QString> sessionToken;
    std::optional<QDateTime> expiration;

    bool operator==(const AWSCredentials&) const = default;
};
