/*
 * Turns the Rackspace form's fields into a configuration, and a configuration into a saved record.
 * buildConfig() gives either a filled config or a message for the first missing field; save()
 * takes such a config and names its record with recordName(). The region travels as a position in
 * regions(), so the form, regionIndex() and buildConfig() must all go by the same list.
 */
#include "Quillmast/model/connect/RackspaceConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"

namespace RackspaceConnectionForm {

const QList<Region>& regions()
{
    // The order counts: form fields hold positions in this list, and position 0 is the fallback of
    // both regionIndex() and buildConfig(). The list must not be empty.
    static const QList<Region> all{
        {QStringLiteral("DFW (Dallas)"), QStringLiteral("DFW")},
        {QStringLiteral("ORD (Chicago)"), QStringLiteral("ORD")},
        {QStringLiteral("IAD (Virginia)"), QStringLiteral("IAD")},
        {QStringLiteral("SYD (Sydney)"), QStringLiteral("SYD")},
        {QStringLiteral("HKG (Hong Kong)"), QStringLiteral("HKG")},
        {QStringLiteral("LON (London)"), QStringLiteral("LON")},
    };
    return all;
}

int regionIndex(const std::optional<QString>& code)
{
    if (!code)
        return 0;
    // The listed codes are upper case, so a stored "lon" becomes "LON" and gives 5.
    const QString upper = code->toUpper();
    for (int index = 0; index < regions().size(); ++index) {
        if (regions()[index].code == upper)
            return index;
    }
    return 0;
}

Built buildConfig(const RackspaceFormFields& fields)
{
    RackspaceConnectionConfig config;
    config.username = trimmedBlanks(fields.username);
    // Taken as typed: a key may begin or end with a blank.
    config.apiKey = fields.apiKey;
    // A position outside the list, such as -1 or 6, gives the first region instead of failing.
    config.region = regions().value(fields.region, regions().first()).code;
    config.container = trimmedBlanks(fields.container);
    if (config.username.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter your Rackspace username")};
    if (config.apiKey.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter your API key")};
    if (config.container.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a container name")};
    return {config, {}};
}

QString recordName(const RackspaceConnectionConfig& config)
{
    // With the container in the name, two containers of one user and region get different names.
    return ConnectionRecordSaving::recordName(config.username, config.region) + QLatin1Char('/')
        + config.container;
}

SaveOutcome save(const RackspaceConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store)
{
    // The host is the store's to fill in: the identity service it names.
    StoredCredential unsaved(StoredCredential::CredentialType::rackspace, recordName(config), QString(), 443,
                             config.username);
    unsaved.region = config.region;
    unsaved.bucket = config.container;
    return ConnectionRecordSaving::keepNew(unsaved, extras, store, [&] {
        return store->saveRackspaceCredential(unsaved.name, config.username, config.apiKey, config.region,
                                              config.container);
    });
}

}  // namespace RackspaceConnectionForm
