/*
 * Converts a Google Drive connection to and from the common CloudDriveRecordFields, which do the
 * JSON work and the comparison, with the account stored under "email".
 */
#include "TessalCore/cloud/GoogleDriveConnectionConfig.h"

#include <ostream>

QString GoogleDriveConnectionConfig::displayURL() const
{
    return QStringLiteral("googledrive://") + email;
}

// The values are matched by position, so their order must follow the members of
// CloudDriveRecordFields, and from must undo exactly this mapping; toJson, fromJson and equality
// rest on the pair.
CloudDriveRecordFields GoogleDriveConnectionConfig::fields() const
{
    return {email, accessToken, refreshToken, tokenExpiry, useCloudStorage};
}

GoogleDriveConnectionConfig GoogleDriveConnectionConfig::from(const CloudDriveRecordFields& fields)
{
    return {fields.account, fields.accessToken, fields.refreshToken, fields.tokenExpiry,
            fields.useCloudStorage};
}

QJsonObject GoogleDriveConnectionConfig::toJson() const
{
    return fields().toJson(QStringLiteral("email"));
}

std::optional<GoogleDriveConnectionConfig>
GoogleDriveConnectionConfig::fromJson(const QJsonObject& object, CloudDriveDecodingError* error)
{
    const auto fields = CloudDriveRecordFields::fromJson(object, QStringLiteral("email"), error);
    if (!fields)
        return std::nullopt;
    return from(*fields);
}

bool GoogleDriveConnectionConfig::operator==(const GoogleDriveConnectionConfig& other) const
{
    return fields() == other.fields();
}

// Tells only whether an access token is present, so its value stays out of printed output.
void PrintTo(const GoogleDriveConnectionConfig& config, std::ostream* os)
{
    *os << config.displayURL().toStdString() << (config.useCloudStorage ? " (sync folder)" : "")
        << (config.accessToken ? " with token" : "");
}
