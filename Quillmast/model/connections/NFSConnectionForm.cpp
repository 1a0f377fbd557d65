/*
 * Translates an NFS connection between the form's typed fields, a checked mount configuration and
 * a saved record. Typed input goes through buildConfig, which stops at the first bad field with a
 * message, and the resulting configuration goes to save. In the other direction, fieldsOf splits a
 * record's option string back into form controls, while savedConfig turns the record straight into
 * a configuration. Both readers take the version from savedVersion, so the form and the mount
 * agree on it.
 */
#include "Quillmast/model/connections/NFSConnectionForm.h"

#include "Quillmast/model/connections/KeychainConnectionStore.h"
#include "Quillmast/model/connections/StoredCredential.h"
#include "Quillmast/model/connections/TrimmedBlanks.h"

#include <QRegularExpression>

#include <limits>

namespace NFSConnectionForm {

namespace {

using Transport = NFSConnectionConfig::NFSTransport;

// Whole words that fieldsOf keeps out of the free options field. "rw" has no flag of its own: it
// is what an unticked read-only box means, so it is dropped here instead of showing up as an extra
// option.
const QStringList kSwitchWords{QStringLiteral("ro"), QStringLiteral("rw"), QStringLiteral("soft"),
                               QStringLiteral("intr")};
const QStringList kValuePrefixes{QStringLiteral("proto="), QStringLiteral("timeo="),
                                 QStringLiteral("deadtimeout=")};

// Tells three results apart: a number, an empty text (valid, no value) and an unreadable text (not
// valid). Callers must test valid first, since value is empty in both of the last two.
struct Number
{
    std::optional<int> value;
    bool valid = true;
};

// Empty: no value. The configuration keeps an int, so a whole number
// beyond its range is refused like any other unreadable text.
Number wholeNumber(const QString& text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return {std::nullopt, false};
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // Two limits apply: ok turns false beyond 64 bits, and the comparison catches what fits there
    // but not in an int. "3000000000" parses and is then refused, where the cast below would have
    // changed its value.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return {std::nullopt, false};
    return {int(value), true};
}

std::optional<QString> valueAfter(const QStringList& pieces, const QString& prefix)
{
    // The first match wins, and matching at the start keeps "deadtimeout=60" from answering for
    // "timeo=". A bare "timeo=" gives an empty string, not nothing.
    for (const QString& piece : pieces) {
        if (piece.startsWith(prefix))
            return piece.mid(prefix.size());
    }
    return std::nullopt;
}

bool hasControl(const QString& piece)
{
    return kSwitchWords.contains(piece)
        || std::any_of(kValuePrefixes.begin(), kValuePrefixes.end(),
                       [&](const QString& prefix) { return piece.startsWith(prefix); });
}

std::optional<int> savedVersion(const StoredCredential& record)
{
    // A missing or non-numeric region leaves ok false, and a number such as 5 fails the
    // comparison; both come out as no version, which the form shows as index 0.
    bool ok = false;
    const int version = record.region.value_or(QString()).toInt(&ok);
    return ok && (version == 3 || version == 4) ? std::optional<int>(version) : std::nullopt;
}

}  // namespace

Built buildConfig(const NFSFormFields& fields)
{
    NFSConnectionConfig config;
    config.host = trimmedBlanks(fields.server);
    config.exportPath = trimmedBlanks(fields.exportPath);
    if (config.host.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter a server address")};
    if (config.exportPath.isEmpty())
        return {std::nullopt, QStringLiteral("Please enter an export path")};
    // Blank text passes as no time-out, so only text that is present but unreadable stops the form
    // here.
    const Number timeout = wholeNumber(trimmedBlanks(fields.timeout));
    if (!timeout.valid)
        return {std::nullopt, QStringLiteral("Timeout must be a valid number")};
    const Number deadTimeout = wholeNumber(trimmedBlanks(fields.deadTimeout));
    if (!deadTimeout.valid)
        return {std::nullopt, QStringLiteral("Dead timeout must be a valid number")};
    // Index 0 and any unexpected index leave the version unset instead of forcing one.
    config.nfsVersion = fields.versionIndex == 1 ? std::optional<int>(3)
        : fields.versionIndex == 2               ? std::optional<int>(4)
                                                 : std::nullopt;
    config.readOnly = fields.readOnly;
    config.softMount = fields.softMount;
    config.interruptible = fields.interruptible;
    config.transportProtocol = fields.protocolIndex == 1 ? Transport::udp : Transport::tcp;
    config.timeout = timeout.value;
    config.deadTimeout = deadTimeout.value;
    config.additionalOptions = ConnectionRecordSaving::present(trimmedBlanks(fields.additionalOptions));
    return {config, {}};
}

QString recordName(const NFSConnectionConfig& config)
{
    return config.host + config.exportPath;
}

NFSFormFields fieldsOf(const StoredCredential& record)
{
    NFSFormFields fields;
    fields.server = record.host;
    fields.exportPath = record.bucket.value_or(QString());
    const std::optional<int> version = savedVersion(record);
    fields.versionIndex = version == 3 ? 1 : version == 4 ? 2 : 0;
    // A record without options reads as "rw", which leaves every control at its default. For
    // "ro,proto=udp,timeo=30,nolocks" the form gets read-only ticked, protocol index 1, time-out
    // "30" and "nolocks" in the options field.
    const QStringList pieces
        = record.endpoint.value_or(QStringLiteral("rw")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    fields.readOnly = pieces.contains(QStringLiteral("ro"));
    fields.softMount = pieces.contains(QStringLiteral("soft"));
    fields.interruptible = pieces.contains(QStringLiteral("intr"));
    // An absent "proto=" compares unequal to "udp", so it selects TCP, as does any other protocol
    // name.
    fields.protocolIndex = valueAfter(pieces, QStringLiteral("proto=")) == QStringLiteral("udp") ? 1 : 0;
    // The text is shown as saved, without a number check; buildConfig judges it when the form is
    // submitted.
    fields.timeout = valueAfter(pieces, QStringLiteral("timeo=")).value_or(QString());
    fields.deadTimeout = valueAfter(pieces, QStringLiteral("deadtimeout=")).value_or(QString());
    QStringList others;
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(others),
                 [](const QString& piece) { return !hasControl(piece); });
    fields.additionalOptions = others.join(QLatin1Char(','));
    return fields;
}

NFSConnectionConfig savedConfig(const StoredCredential& record)
{
    return NFSConnectionConfig::fromSavedOptions(record.host, record.bucket.value_or(QString()),
                                                 savedVersion(record), record.endpoint);
}

SaveOutcome save(const NFSConnectionConfig& config, const ConnectionExtras& extras,
                 KeychainConnectionStore* store)
{
    // This record has no id from the store yet. saveNFSConfig takes no port, so 2049 is set only
    // here, and the user name is empty because an NFS configuration has none.
    StoredCredential unsaved(StoredCredential::CredentialType::nfs, recordName(config), config.host, 2049,
                             QString());
    unsaved.bucket = config.exportPath;
    // Widens to the store's 64-bit type while keeping an unset value unset, so it cannot turn into
    // 0.
    const auto wide
        = [](std::optional<int> value) { return value ? std::optional<qint64>(*value) : std::nullopt; };
    // The callback borrows unsaved, config and the store by reference, so it is only valid during
    // this call. It reuses unsaved.name so that both records carry the same name.
    return ConnectionRecordSaving::keepNew(unsaved, extras, store, [&] {
        return store->saveNFSConfig(unsaved.name, config.host, config.exportPath, wide(config.nfsVersion),
                                    config.readOnly, config.softMount, config.interruptible,
                                    NFSConnectionConfig::toRaw(config.transportProtocol),
                                    wide(config.timeout), wide(config.deadTimeout), config.additionalOptions);
    });
}

}  // namespace NFSConnectionForm
