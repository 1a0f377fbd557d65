/*
 * Builds the login request for an API key and reads the token and the storage address out of the
 * answer. A caller picks a host, turns it into the token address, sends the body there and hands
 * the answer's bytes back; nothing here sends anything itself. An answer with a broken token or
 * catalogue ends in one fixed error, while a readable catalogue with no usable endpoint for the
 * region gets another that names the region. No state is kept between calls.
 */
#include "TessalCore/rackspace/RackspaceIdentity.h"

#include "TessalCore/core/TessalError.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

[[noreturn]] void invalidAnswer()
{
    throw TessalError::connectionFailed(QStringLiteral("Invalid authentication response"));
}

// The list's entries, when it is a list of objects only.
std::optional<QJsonArray> objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    // An empty list passes, so an empty catalogue is reported later as a missing region and not as
    // an invalid answer.
    for (const QJsonValue& entry : list) {
        if (!entry.isObject())
            return std::nullopt;
    }
    return list;
}

// Within one service the first matching endpoint wins, while readAnswer lets a later service
// replace an earlier one. A service whose endpoints are no list of objects gives nothing instead
// of failing the login, so another service can still supply the address.
std::optional<QString> endpointFor(const QJsonObject& service, const QString& region)
{
    const std::optional<QJsonArray> endpoints = objectList(service.value(QStringLiteral("endpoints")));
    if (!endpoints)
        return std::nullopt;
    for (const QJsonValue& value : *endpoints) {
        const QJsonObject endpoint = value.toObject();
        const QJsonValue named = endpoint.value(QStringLiteral("region"));
        const QJsonValue address = endpoint.value(QStringLiteral("publicURL"));
        if (named.isString() && address.isString() && named.toString().toUpper() == region.toUpper())
            return address.toString();
    }
    return std::nullopt;
}

}  // namespace

QString RackspaceIdentity::host(const UserDefaults& defaults)
{
    const std::optional<QString> configured = defaults.string(hostSettingKey);
    // An empty setting counts as unset; taken as it is, it would leave the address without a host.
    return configured && !configured->isEmpty() ? *configured : defaultHost;
}

QUrl RackspaceIdentity::tokenURL(const QString& host)
{
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/v2.0/tokens"));
}

QByteArray RackspaceIdentity::requestBody(const QString& username, const QString& apiKey)
{
    const QJsonObject credentials{{QStringLiteral("username"), username}, {QStringLiteral("apiKey"), apiKey}};
    const QJsonObject auth{{QStringLiteral("RAX-KSKEY:apiKeyCredentials"), credentials}};
    return QJsonDocument(QJsonObject{{QStringLiteral("auth"), auth}}).toJson(QJsonDocument::Compact);
}

RackspaceIdentity::Answer RackspaceIdentity::readAnswer(const QByteArray& body, const QString& region)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Text that is not JSON gives a null document, so a parse error ends here too, as do an array
    // and "{}".
    if (!document.isObject() || document.object().isEmpty())
        invalidAnswer();
    const QJsonValue access = document.object().value(QStringLiteral("access"));
    if (!access.isObject())
        invalidAnswer();
    const QJsonValue token = access.toObject().value(QStringLiteral("token"));
    // toObject() gives an empty object for any other type, so id can be looked up before token
    // itself is checked.
    const QJsonValue id = token.toObject().value(QStringLiteral("id"));
    if (!token.isObject() || !id.isString())
        invalidAnswer();
    const std::optional<QJsonArray> catalogue
        = objectList(access.toObject().value(QStringLiteral("serviceCatalog")));
    if (!catalogue)
        invalidAnswer();
    std::optional<QString> storage;
    for (const QJsonValue& value : *catalogue) {
        const QJsonObject service = value.toObject();
        const QJsonValue type = service.value(QStringLiteral("type"));
        if (!type.isString() || type.toString() != QStringLiteral("object-store"))
            continue;
        // A service that lacks the region leaves an earlier find in place.
        if (std::optional<QString> found = endpointFor(service, region))
            storage = std::move(found);
    }
    if (!storage)
        throw TessalError::connectionFailed(QStringLiteral("Storage endpoint not found for region ")
                                            + region);
    return {id.toString(), *storage};
}
