#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// What went wrong when a cloud drive record was read from JSON.
struct CloudDriveDecodingError
{
    enum class Kind { keyNotFound, valueNotFound, typeMismatch };
    Kind kind = Kind::keyNotFound;
    QString key;

    bool operator==(const CloudDriveDecodingError&) const = default;
};

// The fields the three cloud drive records share, and their JSON form: the
// account under its vendor's key and "useCloudStorage" always, the tokens
// and expiry only when present (never as null). Reading takes a missing key
// or null as an absent optional, ignores unknown keys and stops at the
// first error.
struct CloudDriveRecordFields
{
    QString account;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QDateTime> tokenExpiry;
    bool useCloudStorage = false;

    QJsonObject toJson(const QString& accountKey) const;
    static std::optional<CloudDriveRecordFields>
    fromJson(const QJsonObject& object, const QString& accountKey, CloudDriveDecodingError* error);

    // Field by field in declaration order; dates as instants.
    bool operator==(const CloudDriveRecordFields& other) const;
};
