/*
 * Turns the typed FTP form into a connection config, and into a saved record. Both buildConfig and
 * save start from valuesOf, so the same trimming and defaults apply to what is connected and what
 * is stored. save expects fields that buildConfig accepts, because unsavedRecord dereferences the
 * port without checking it.
 */
#include "Quillmast/model/connect/FTPConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"

namespace FTPConnectionForm {

namespace {

using ConnectionRecordSaving::present;

struct Values
{
    QString host;
    // None when the typed port is not a valid one.
    std::optional<qint64> port;
    QString username;
    std::optional<QString> password;
    bool useTLS;
    std::optional<QString> initialPath;
};

// An empty field means 21, the standard FTP control port. "2121" gives 2121; "0", "65536" and
// "21a" give none.
std::optional<qint64> portOf(const QString& text)
{
    if (text.isEmpty())
        return 21;
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

Values valuesOf(const FTPFormFields& fields)
{
    // An anonymous login ignores the typed name and password. Otherwise an empty password stays a
    // set, empty value, unlike the start folder, which becomes none when empty.
    return {fields.host.trimmed(),
            portOf(fields.port.trimmed()),
            fields.anonymous ? anonymousUser : fields.username.trimmed(),
            fields.anonymous ? std::nullopt : std::optional<QString>(fields.password),
            fields.useTLS,
            present(fields.initialPath.trimmed())};
}

StoredCredential unsavedRecord(const Values& values, const ConnectionExtras& extras)
{
    StoredCredential record(StoredCredential::CredentialType::ftp,
                            ConnectionRecordSaving::recordName(values.username, values.host), values.host,
                            *values.port, values.username);
    // The record marks TLS in privateKeyPath: "tls" is a flag here, not a file path.
    if (values.useTLS)
        record.privateKeyPath = QStringLiteral("tls");
    record.initialPath = values.initialPath;
    extras.apply(record);
    return record;
}

}  // namespace

Built buildConfig(const FTPFormFields& fields)
{
    const Values values = valuesOf(fields);
    if (values.host.isEmpty())
        return {std::nullopt, Field::host, std::nullopt};
    if (!values.port)
        return {std::nullopt, Field::port, std::nullopt};
    FTPConnectionConfig config;
    config.host = values.host;
    config.port = *values.port;
    config.username = values.username;
    config.password = values.password;
    config.useTLS = values.useTLS;
    return {config, std::nullopt, values.initialPath};
}

SaveOutcome save(const SaveRequest& request, KeychainConnectionStore* store)
{
    const Values values = valuesOf(request.fields);
    const StoredCredential unsaved = unsavedRecord(values, request.extras);
    SaveOutcome outcome;
    // A failed store falls through, so the outcome can carry both the failure and the unsaved
    // record.
    if (request.persist && store) {
        const ConnectionRecordSaving::Outcome stored
            = ConnectionRecordSaving::storeNew(unsaved, request.extras, *store, [&] {
                  return store->saveFTPCredential(unsaved.name, values.host, unsaved.port, values.username,
                                                  values.password, values.useTLS, values.initialPath);
              });
        if (stored.stored)
            return {stored.record, true, {}};
        outcome.failure = stored.failure;
    }
    // Unsaved, the record still carries the start folder and the extras.
    if (values.initialPath || request.extras != ConnectionExtras())
        outcome.record = unsaved;
    return outcome;
}

}  // namespace FTPConnectionForm
