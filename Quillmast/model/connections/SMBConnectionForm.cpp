/*
 * Translates an SMB connection between form fields, a mount configuration and a saved record.
 * configOf does the conversion without judging it; buildConfig adds the checks and messages for
 * typed input, while savedConfig runs a stored record through fieldsOf and configOf, so saved and
 * typed connections follow the same rules. save hands the store the configuration's parts, with
 * its mount options joined into one string.
 */
#include "Quillmast/model/connections/SMBConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"
#include "TessalCore/mount/MountOptionWords.h"

namespace SMBConnectionForm {

namespace {

using Encryption = SMBConnectionConfig::SMBEncryption;

// Written by configOf and compared by fieldsOf against a lower-cased name, so it must itself stay
// lower case.
const QString kGuest = QStringLiteral("guest");

// Words that fieldsOf keeps out of the free options field. A word given a control of its own
// belongs here too, or it would appear both as the control and as typed text.
const QStringList kKnownWords{QStringLiteral("soft"), QStringLiteral("nodatacache"),
                              QStringLiteral("nomdatacache"), QStringLiteral("sessionencrypt"),
                              QStringLiteral("shareencrypt")};

Encryption encryptionAt(int index)
{
    switch (index) {
    case 1: return Encryption::session;
    case 2: return Encryption::share;
    default: return Encryption::none;
    }
}

}  // namespace

QString hostOf(const QString& server)
{
    QString host = server;
    if (host.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive))
        host.remove(0, 6);
    else if (host.startsWith(QLatin1String("//")))
        host.remove(0, 2);
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    return slash < 0 ? host : host.left(slash);
}

namespace {

// The configuration the fields stand for, checked or not.
SMBConnectionConfig configOf(const SMBFormFields& fields)
{
    SMBConnectionConfig config;
    config.host = hostOf(trimmedBlanks(fields.server));
    config.share = trimmedBlanks(fields.share);
    // Guest overrides whatever was typed: the name is fixed, and password and domain stay unset
    // even if their fields still hold text.
    config.username = fields.guest ? kGuest : trimmedBlanks(fields.username);
    if (!fields.guest) {
        // The password is passed on untrimmed, unlike the other texts, because blanks can be part
        // of it.
        config.password = ConnectionRecordSaving::present(fields.password);
        config.domain = ConnectionRecordSaving::present(trimmedBlanks(fields.domain));
    }
    config.softMount = fields.softMount;
    config.disableCache = fields.disableCache;
    config.encryption = encryptionAt(fields.encryptionIndex);
    config.additionalOptions = ConnectionRecordSaving::present(trimmedBlanks(fields.additionalOptions));
    return config;
}

}  // namespace

Built buildConfig(const SMBFormFields& fields)
{
    const SMBConnectionConfig config = configOf(fields);
    if (config.host.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a server address")};
    if (config.share.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a share name")};
    // Cannot fail for a guest, whose name configOf has already filled in.
    if (config.username.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a username")};
    return {config, {}};
}

std::optional<QString> optionString(const SMBConnectionConfig& config)
{
    QStringList words = config.mountOptions();
    // Empty words would leave stray commas in the joined string: "soft", "" and "nobrowse" become
    // "soft,nobrowse".
    words.removeAll(QString());
    return ConnectionRecordSaving::present(words.join(QLatin1Char(',')));
}

QString recordName(const SMBConnectionConfig& config)
{
    return ConnectionRecordSaving::recordName(config.username, config.host) + QLatin1Char('/') + config.share;
}

SMBFormFields fieldsOf(const StoredCredential& record)
{
    SMBFormFields fields;
    fields.server = record.host;
    fields.share = record.bucket.value_or(QString());
    // Both conditions are needed: an account named "guest" with a password is an ordinary login
    // and keeps its fields. The record must therefore carry its password; one from the store's
    // list, which has none, would read as a guest.
    fields.guest = record.username.toLower() == kGuest && record.password.value_or(QString()).isEmpty();
    if (!fields.guest) {
        // An SMB record has no domain field of its own; the domain is read from privateKeyPath, as
        // the share is from bucket and the mount options from region.
        fields.domain = record.privateKeyPath.value_or(QString());
        fields.username = record.username;
        fields.password = record.password.value_or(QString());
    }
    const QStringList pieces = record.region.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    fields.softMount = pieces.contains(QStringLiteral("soft"));
    fields.disableCache = pieces.contains(QStringLiteral("nodatacache"));
    // Session encryption wins if both words are present.
    fields.encryptionIndex = pieces.contains(QStringLiteral("sessionencrypt")) ? 1
        : pieces.contains(QStringLiteral("shareencrypt"))                      ? 2
                                                                               : 0;
    QStringList others;
    for (const QString& piece : pieces) {
        // Trimmed as the mount manager trims, so the words shown are the words mounted.
        const QString word = MountOptionWords::trimmed(piece);
        if (!word.isEmpty() && !kKnownWords.contains(word))
            others << word;
    }
    fields.additionalOptions = others.join(QLatin1Char(','));
    return fields;
}

SMBConnectionConfig savedConfig(const StoredCredential& record)
{
    // Nothing is checked on this path, so a record with an empty host or share yields a
    // configuration with the same gap.
    return configOf(fieldsOf(record));
}

SaveOutcome save(const SMBConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store)
{
    // saveSMBCredential takes no port, so 445 is set only on this record, which also leaves out
    // the password and domain; those reach the store through the callback below.
    StoredCredential unsaved(StoredCredential::CredentialType::smb, recordName(config), config.host, 445,
                             config.username);
    unsaved.bucket = config.share;
    return ConnectionRecordSaving::keepNew(unsaved, extras, store, [&] {
        return store->saveSMBCredential(unsaved.name, config.host, config.share, config.username,
                                        config.password, config.domain, optionString(config));
    });
}

}  // namespace SMBConnectionForm
