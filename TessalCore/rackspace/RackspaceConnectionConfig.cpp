/*
 * Converts a connection's settings to and from JSON, and to short texts for display and printing.
 * The key constants are shared by writing and reading, so a renamed key makes JSON saved earlier
 * unreadable or silently drops an optional value. Reading is all or nothing: one bad field yields
 * nullopt rather than a partly filled config.
 */
#include "TessalCore/rackspace/RackspaceConnectionConfig.h"

#include <ostream>

namespace {

const QString kUsername = QStringLiteral("username");
const QString kApiKey = QStringLiteral("apiKey");
const QString kRegion = QStringLiteral("region");
const QString kContainer = QStringLiteral("container");
const QString kAuthToken = QStringLiteral("authToken");
const QString kStorageURL = QStringLiteral("storageURL");
const QString kTokenExpiry = QStringLiteral("tokenExpiry");

// An absent key is fine; one of another type is not.
bool readOptional(const QJsonObject& object, const QString& key, std::optional<QString>& into)
{
    const QJsonValue value = object.value(key);
    // JSON null is not undefined, so it falls through to the type check and is refused.
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    into = value.toString();
    return true;
}

}  // namespace

QString RackspaceConnectionConfig::displayURL() const
{
    return QStringLiteral("rackspace://") + container;
}

QJsonObject RackspaceConnectionConfig::toJson() const
{
    QJsonObject object{{kUsername, username}, {kApiKey, apiKey}, {kRegion, region}, {kContainer, container}};
    // Unset optionals leave their key out, which fromJson reads back as unset.
    if (authToken)
        object.insert(kAuthToken, *authToken);
    if (storageURL)
        object.insert(kStorageURL, *storageURL);
    if (tokenExpiry)
        object.insert(kTokenExpiry, tokenExpiry->toUTC().toString(Qt::ISODateWithMs));
    return object;
}

std::optional<RackspaceConnectionConfig> RackspaceConnectionConfig::fromJson(const QJsonObject& object)
{
    RackspaceConnectionConfig config;
    // These four must be present as strings; an empty string passes.
    for (const auto& [key, field] :
         {std::pair{kUsername, &config.username}, std::pair{kApiKey, &config.apiKey},
          std::pair{kRegion, &config.region}, std::pair{kContainer, &config.container}}) {
        if (!object.value(key).isString())
            return std::nullopt;
        *field = object.value(key).toString();
    }
    std::optional<QString> expiry;
    if (!readOptional(object, kAuthToken, config.authToken)
        || !readOptional(object, kStorageURL, config.storageURL)
        || !readOptional(object, kTokenExpiry, expiry))
        return std::nullopt;
    if (expiry) {
        const QDateTime moment = QDateTime::fromString(*expiry, Qt::ISODateWithMs);
        if (!moment.isValid())
            return std::nullopt;
        // Held in UTC, as toJson writes it: 02:00 at +02:00 becomes 00:00 UTC.
        config.tokenExpiry = moment.toUTC();
    }
    return config;
}

// Leaves out the API key and shows only that a token is present, so configs differing in those
// secrets can print alike.
void PrintTo(const RackspaceConnectionConfig& config, std::ostream* os)
{
    *os << "Rackspace{" << config.username.toStdString() << ", " << config.region.toStdString() << ", "
        << config.container.toStdString() << (config.authToken ? ", with token" : "") << "}";
}
