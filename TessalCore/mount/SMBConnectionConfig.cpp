/*
 * Converts SMB share settings to mount option words, a display address and a JSON record, and
 * reads the record back. The encryption choice has two spellings: toRaw gives the one stored in
 * JSON, which fromRaw reverses, and mountOption gives the one used for mounting. RecordFields
 * collects type errors while fromJson reads, and a single check at the end decides whether a
 * record comes out.
 */
#include "TessalCore/mount/SMBConnectionConfig.h"

#include "TessalCore/mount/MountOptionWords.h"
#include "TessalCore/mount/RecordFields.h"

#include <ostream>

QString SMBConnectionConfig::toRaw(SMBEncryption encryption)
{
    switch (encryption) {
    case SMBEncryption::session: return QStringLiteral("session");
    case SMBEncryption::share: return QStringLiteral("share");
    // The switch has no default, so a compiler can warn when a new enumerator is not handled here.
    case SMBEncryption::none: break;
    }
    return QStringLiteral("none");
}

std::optional<SMBConnectionConfig::SMBEncryption> SMBConnectionConfig::fromRaw(const QString& raw)
{
    // Comparing against toRaw keeps both directions in step, but a new enumerator must be added to
    // this list or its saved records will be refused.
    for (SMBEncryption encryption : {SMBEncryption::none, SMBEncryption::session, SMBEncryption::share}) {
        if (toRaw(encryption) == raw)
            return encryption;
    }
    return std::nullopt;
}

std::optional<QString> SMBConnectionConfig::mountOption(SMBEncryption encryption)
{
    switch (encryption) {
    case SMBEncryption::session: return QStringLiteral("sessionencrypt");
    case SMBEncryption::share: return QStringLiteral("shareencrypt");
    case SMBEncryption::none: break;
    }
    // No encryption means no word at all, not a word that says none.
    return std::nullopt;
}

QStringList SMBConnectionConfig::mountOptions() const
{
    // Soft mount, caching off and session encryption give "soft", "nodatacache", "nomdatacache",
    // "sessionencrypt". User name, password and domain are not among the words; SMBProvider::mount
    // passes them separately.
    QStringList words;
    if (softMount)
        words << QStringLiteral("soft");
    if (disableCache)
        words << QStringLiteral("nodatacache") << QStringLiteral("nomdatacache");
    if (const std::optional<QString> word = mountOption(encryption))
        words << *word;
    return words + MountOptionWords::split(additionalOptions);
}

QString SMBConnectionConfig::displayURL() const
{
    QString url = QStringLiteral("smb://");
    if (domain && !domain->isEmpty())
        url += *domain + QLatin1Char(';');
    return url + username + QLatin1Char('@') + host + QLatin1Char('/') + share;
}

QJsonObject SMBConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("host"), host},
                       {QStringLiteral("share"), share},
                       {QStringLiteral("username"), username},
                       {QStringLiteral("softMount"), softMount},
                       {QStringLiteral("disableCache"), disableCache},
                       {QStringLiteral("encryption"), toRaw(encryption)}};
    // Absent optionals leave no key behind, which fromJson reads back as absent.
    RecordFields::putOptional(object, "password", password);
    RecordFields::putOptional(object, "domain", domain);
    RecordFields::putOptional(object, "additionalOptions", additionalOptions);
    return object;
}

std::optional<SMBConnectionConfig> SMBConnectionConfig::fromJson(const QJsonObject& object)
{
    RecordFields fields(object);
    SMBConnectionConfig config;
    config.host = fields.text("host");
    config.share = fields.text("share");
    config.username = fields.text("username");
    config.password = fields.optionalText("password");
    config.domain = fields.optionalText("domain");
    config.softMount = fields.flag("softMount");
    config.disableCache = fields.flag("disableCache");
    const std::optional<SMBEncryption> encryption = fromRaw(fields.text("encryption"));
    config.additionalOptions = fields.optionalText("additionalOptions");
    // A missing encryption field fails both tests, while an unknown word such as "full" fails only
    // the second.
    if (!fields.ok() || !encryption)
        return std::nullopt;
    config.encryption = *encryption;
    return config;
}

void PrintTo(const SMBConnectionConfig& config, std::ostream* os)
{
    // Never the password: test output ends up in logs.
    *os << config.displayURL().toStdString() << (config.password ? " (with password)" : "");
}
