/*
 * Turns the typed AFP form values into a connection config, then files that config in the keychain
 * as a new saved connection. buildConfig comes first, since save takes the config as given and
 * repeats none of the checks.
 */
#include "Quillmast/model/connect/AFPConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"

namespace AFPConnectionForm {

Built buildConfig(const AFPFormFields& fields)
{
    AFPConnectionConfig config;
    config.host = trimmedBlanks(fields.server);
    config.volume = trimmedBlanks(fields.volume);
    config.username = trimmedBlanks(fields.username);
    config.password = ConnectionRecordSaving::present(fields.password);
    // Checked one at a time in the order server, volume, username, so with several missing the
    // message names the first.
    if (config.host.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a server address")};
    if (config.volume.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a volume name")};
    if (config.username.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a username")};
    return {config, {}};
}

QString recordName(const AFPConnectionConfig& config)
{
    return ConnectionRecordSaving::recordName(config.username, config.host) + QLatin1Char('/')
        + config.volume;
}

SaveOutcome save(const AFPConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store)
{
    // 548 is the standard AFP port; the form has no port field.
    StoredCredential unsaved(StoredCredential::CredentialType::afp, recordName(config), config.host, 548,
                             config.username);
    // The record carries the volume in its bucket field.
    unsaved.bucket = config.volume;
    return ConnectionRecordSaving::keepNew(unsaved, extras, store, [&] {
        return store->saveAFPCredential(unsaved.name, config.host, config.volume, config.username,
                                        config.password);
    });
}

}  // namespace AFPConnectionForm
