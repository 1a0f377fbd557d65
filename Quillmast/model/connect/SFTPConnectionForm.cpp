/*
 * Reads the SFTP form into cleaned values and makes of them either a configuration to connect with
 * or a record to save. buildConfig() and save() both start from valuesOf(), so they clean the
 * texts alike. save() is meant to follow a successful connection: it does not check for a missing
 * host or user again, and it hands back a record whether or not the store took it.
 */
#include "Quillmast/model/connect/SFTPConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"
#include "Quillmast/model/connections/UserMessage.h"

namespace SFTPConnectionForm {

namespace {

// Text that is empty, not decimal or too large for 64 bits gives 22; other numbers are returned as
// they stand.
qint64 formPortOf(const QString& text)
{
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    return ok ? port : 22;
}

using ConnectionRecordSaving::present;

// Filled by position in valuesOf(). Nearly all members are texts, so a change of order in one
// place alone would still compile and mix up the fields.
struct Values
{
    QString host;
    qint64 port;
    QString username;
    QString password;
    QString privateKeyPath;
    QString jumpHost;
    qint64 jumpPort;
    QString jumpUsername;
    QString jumpKeyPath;
    QString initialPath;
    QString nickname;
};

// The password is left untouched, as blanks may belong to it. The nickname loses all white space
// around it, the other texts only spaces and tabs.
Values valuesOf(const SFTPFormFields& fields)
{
    return {trimmedBlanks(fields.host),
            formPortOf(trimmedBlanks(fields.port)),
            trimmedBlanks(fields.username),
            fields.password,
            trimmedBlanks(fields.privateKey),
            trimmedBlanks(fields.jumpHost),
            formPortOf(trimmedBlanks(fields.jumpPort)),
            trimmedBlanks(fields.jumpUsername),
            trimmedBlanks(fields.jumpKey),
            trimmedBlanks(fields.initialPath),
            fields.nickname.trimmed()};
}

// The optional fields a save replaces, absent when empty.
void applyOptionals(StoredCredential& record, const Values& values)
{
    record.nickname = present(values.nickname);
    record.password = present(values.password);
    record.privateKeyPath = present(values.privateKeyPath);
    record.jumpHost = present(values.jumpHost);
    // The form's jump port starts out as "22", so it counts only together with a jump host;
    // otherwise a record without one would still carry a port.
    record.jumpPort = values.jumpHost.isEmpty() ? std::nullopt : std::optional<qint64>(values.jumpPort);
    record.jumpUsername = present(values.jumpUsername);
    record.jumpKeyPath = present(values.jumpKeyPath);
    record.initialPath = present(values.initialPath);
}

}  // namespace

Built buildConfig(const SFTPFormFields& fields)
{
    const Values values = valuesOf(fields);
    if (values.host.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a host")};
    if (values.username.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a username")};
    SFTPConnectionConfig config;
    config.host = values.host;
    config.port = values.port;
    config.username = values.username;
    // Neither a password nor a key is demanded here; an empty one is simply absent from the
    // config.
    config.password = present(values.password);
    config.privateKeyPath = present(values.privateKeyPath);
    config.nickname = present(values.nickname);
    config.jumpHost = present(values.jumpHost);
    config.jumpPort = config.jumpHost ? std::optional<qint64>(values.jumpPort) : std::nullopt;
    config.jumpUsername = present(values.jumpUsername);
    config.jumpKeyPath = present(values.jumpKeyPath);
    return {config, {}};
}

SaveOutcome save(const SaveRequest& request, KeychainConnectionStore* store)
{
    const Values values = valuesOf(request.fields);
    std::optional<StoredCredential> selected;
    if (request.selectedId) {
        for (const StoredCredential& saved : request.savedCredentials) {
            if (saved.id == *request.selectedId)
                selected = saved;
        }
    }
    // A selected connection keeps its name, server and user as stored: the
    // application reopens saved connections from the stored record.
    StoredCredential record
        = selected.value_or(StoredCredential(StoredCredential::CredentialType::sftp,
                                             ConnectionRecordSaving::recordName(values.username, values.host),
                                             values.host, values.port, values.username));
    // Applied to a selected record too, so a field emptied in the form becomes absent in the
    // record instead of keeping its old value.
    applyOptionals(record, values);
    request.extras.apply(record);
    // Comes after both apply steps, so that a record that is not stored has been through them as
    // well.
    if (!request.persist || !store)
        return {record, false, {}};
    if (!request.selectedId) {
        return ConnectionRecordSaving::storeNew(record, request.extras, *store, [&] {
            return store->saveSFTPCredential(record.name, values.host, values.port, values.username,
                                             record.password, record.privateKeyPath, record.nickname,
                                             record.jumpHost, record.jumpPort, record.jumpUsername,
                                             record.jumpKeyPath, record.initialPath);
        });
    }
    try {
        store->updateCredential(record);
        return {record, true, {}};
    } catch (...) {
        // current_exception() has to be called inside the handler. The failure goes no further as
        // an exception: the caller gets the record, false and the text of the error.
        return {record, false, userMessage(std::current_exception())};
    }
}

}  // namespace SFTPConnectionForm
