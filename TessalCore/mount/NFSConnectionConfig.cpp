/*
 * Turns NFS export settings into mount option words and a JSON record, and rebuilds them from
 * either form. The two readers differ in strictness: fromSavedOptions always yields a record, with
 * defaults for what it cannot read, while fromJson gives nothing when RecordFields reports a bad
 * field or the transport is unknown. The word lists at the top tell fromSavedOptions which words
 * have a field of their own; the rest travel as additional options, and mountOptions puts them
 * last.
 */
#include "TessalCore/mount/NFSConnectionConfig.h"

#include "TessalCore/mount/MountOptionWords.h"
#include "TessalCore/mount/RecordFields.h"

#include <ostream>

namespace {

// Words listed here or matched by a prefix below never reach the additional options. A flag that
// has a field but is absent here would be written twice by mountOptions, once from the field and
// once from the additional text.
const QStringList kFlagWords{QStringLiteral("ro"), QStringLiteral("rw"), QStringLiteral("soft"),
                             QStringLiteral("intr")};
const QStringList kValuePrefixes{QStringLiteral("proto="), QStringLiteral("timeo="),
                                 QStringLiteral("deadtimeout=")};

// The rest of the first word that begins with prefix.
std::optional<QString> valueOf(const QStringList& words, const QString& prefix)
{
    for (const QString& word : words) {
        // The first match wins: "timeo=30,timeo=50" gives "30". The prefixes include the equals
        // sign, so a longer option name that merely starts alike does not match.
        if (word.startsWith(prefix))
            return word.mid(prefix.size());
    }
    return std::nullopt;
}

std::optional<int> decimal(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused instead of read as 16; a number too large for int
    // also clears ok.
    const int value = text->toInt(&ok, 10);
    // toInt takes blanks around the digits; a saved word does not have them.
    if (!ok || text->trimmed() != *text)
        return std::nullopt;
    return value;
}

bool isKeptWord(const QString& word)
{
    if (kFlagWords.contains(word))
        return false;
    return std::none_of(kValuePrefixes.begin(), kValuePrefixes.end(),
                        [&](const QString& prefix) { return word.startsWith(prefix); });
}

}  // namespace

QString NFSConnectionConfig::toRaw(NFSTransport transport)
{
    return transport == NFSTransport::udp ? QStringLiteral("udp") : QStringLiteral("tcp");
}

std::optional<NFSConnectionConfig::NFSTransport> NFSConnectionConfig::fromRaw(const QString& raw)
{
    // The match is exact and case-sensitive, so "TCP" gives nothing.
    if (raw == QLatin1String("tcp"))
        return NFSTransport::tcp;
    if (raw == QLatin1String("udp"))
        return NFSTransport::udp;
    return std::nullopt;
}

NFSConnectionConfig NFSConnectionConfig::fromSavedOptions(const QString& host, const QString& exportPath,
                                                          std::optional<int> nfsVersion,
                                                          const std::optional<QString>& savedOptions)
{
    QStringList words = MountOptionWords::split(savedOptions);
    // An empty word would pass isKeptWord and make the additional options present with nothing in
    // them.
    words.removeAll(QString());
    NFSConnectionConfig config;
    config.host = host;
    config.exportPath = exportPath;
    config.nfsVersion = nfsVersion;
    config.readOnly = words.contains(QStringLiteral("ro"));
    config.softMount = words.contains(QStringLiteral("soft"));
    config.interruptible = words.contains(QStringLiteral("intr"));
    // A missing proto= word compares unequal to "udp", so it falls to tcp, as does any other
    // value. For example "ro,proto=udp,timeo=30,nolock" gives read-only, udp, a timeout of 30 and
    // "nolock" as the additional options.
    config.transportProtocol = valueOf(words, QStringLiteral("proto=")) == QStringLiteral("udp")
        ? NFSTransport::udp
        : NFSTransport::tcp;
    config.timeout = decimal(valueOf(words, QStringLiteral("timeo=")));
    config.deadTimeout = decimal(valueOf(words, QStringLiteral("deadtimeout=")));
    QStringList kept;
    std::copy_if(words.begin(), words.end(), std::back_inserter(kept), isKeptWord);
    // With no word left over the field stays absent rather than becoming an empty text; the
    // defaulted equality tells these two apart.
    if (!kept.isEmpty())
        config.additionalOptions = kept.join(QLatin1Char(','));
    return config;
}

QStringList NFSConnectionConfig::mountOptions() const
{
    QStringList words;
    if (nfsVersion)
        words << QStringLiteral("vers=%1").arg(*nfsVersion);
    if (readOnly)
        words << QStringLiteral("ro");
    if (softMount)
        words << QStringLiteral("soft");
    if (interruptible)
        words << QStringLiteral("intr");
    // The transport is written even when it is the default tcp, so the list is never empty.
    words << QStringLiteral("proto=") + toRaw(transportProtocol);
    if (timeout)
        words << QStringLiteral("timeo=%1").arg(*timeout);
    if (deadTimeout)
        words << QStringLiteral("deadtimeout=%1").arg(*deadTimeout);
    return words + MountOptionWords::split(additionalOptions);
}

QString NFSConnectionConfig::displayURL() const
{
    return QStringLiteral("nfs://") + host + exportPath;
}

QJsonObject NFSConnectionConfig::toJson() const
{
    QJsonObject object{{QStringLiteral("host"), host},
                       {QStringLiteral("exportPath"), exportPath},
                       {QStringLiteral("readOnly"), readOnly},
                       {QStringLiteral("softMount"), softMount},
                       {QStringLiteral("interruptible"), interruptible},
                       {QStringLiteral("transportProtocol"), toRaw(transportProtocol)}};
    // The keys must stay the same as those fromJson reads, or saved records lose these values
    // without an error, since an absent optional is valid.
    RecordFields::putOptional(object, "nfsVersion", nfsVersion);
    RecordFields::putOptional(object, "timeout", timeout);
    RecordFields::putOptional(object, "deadTimeout", deadTimeout);
    RecordFields::putOptional(object, "additionalOptions", additionalOptions);
    return object;
}

std::optional<NFSConnectionConfig> NFSConnectionConfig::fromJson(const QJsonObject& object)
{
    RecordFields fields(object);
    NFSConnectionConfig config;
    config.host = fields.text("host");
    config.exportPath = fields.text("exportPath");
    config.nfsVersion = fields.optionalInteger("nfsVersion");
    config.readOnly = fields.flag("readOnly");
    config.softMount = fields.flag("softMount");
    config.interruptible = fields.flag("interruptible");
    const std::optional<NFSTransport> transport = fromRaw(fields.text("transportProtocol"));
    config.timeout = fields.optionalInteger("timeout");
    config.deadTimeout = fields.optionalInteger("deadTimeout");
    config.additionalOptions = fields.optionalText("additionalOptions");
    // Every field is read before this one check, because ok stays false after the first bad field.
    // The transport needs its own test: a text of the right type can still name no known
    // transport.
    if (!fields.ok() || !transport)
        return std::nullopt;
    config.transportProtocol = *transport;
    return config;
}

void PrintTo(const NFSConnectionConfig& config, std::ostream* os)
{
    *os << config.displayURL().toStdString();
}
