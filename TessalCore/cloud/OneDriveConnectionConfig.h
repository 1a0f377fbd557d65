#pragma once

#include "TessalCore/cloud/CloudDriveRecordCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// A OneDrive account as a provider is made from it. With a token and useCloudStorage false the provider
// speaks the vendor's interface; with useCloudStorage true it serves the sync folder. The refresh token and
// expiry are carried only: nothing renews a token.
struct OneDriveConnectionConfig
{
    QString accountId;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> tokenExpiry;
    bool useCloudStorage = false;

    // "onedrive://" and the account as stored.
    QString displayURL() const;

    // See CloudDriveRecordFields; the account key is "accountId".
    QJsonObject toJson() const;
    static std::optional<OneDriveConnectionConfig> fromJson(const QJsonObject& object,
                                                            CloudDriveDecodingError* error = nullptr);

    bool operator==(const OneDriveConnectionConfig& other) const;

    CloudDriveRecordFields fields() const;
    static OneDriveConnectionConfig from(const CloudDriveRecordFields& fields);
};

// Never prints a token.
void PrintTo(const OneDriveConnectionConfig& config, std::ostream* os);
