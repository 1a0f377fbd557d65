/*
 * The JSON is checked for its shape first and only then turned into entries, so a malformed
 * listing gives an exception and no partial result. parse() goes through the member array and
 * entryOf() fills one entry from each object. Single fields are read leniently: one that is
 * missing or of the wrong type gets a fallback, and only a member without a usable name is
 * dropped.
 */
#include "TessalCore/archive/LsarListing.h"

#include "TessalCore/core/TessalError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// JSON numbers arrive as doubles. The 9e18 bound lies below 2^63 (about 9.22e18), so the casts to
// qint64 are defined. NaN fails the comparison with itself, and infinity fails the bound.
bool isInteger(const QJsonValue& value)
{
    return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble()
        && std::abs(value.toDouble()) < 9e18;
}

qint64 integerOr(const QJsonValue& value, qint64 fallback)
{
    return isInteger(value) ? qint64(value.toDouble()) : fallback;
}

QString withoutTrailingSlashes(QString name)
{
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

ArchiveEntry entryOf(const QJsonObject& member, const QDateTime& now)
{
    ArchiveEntry entry;
    entry.isDirectory = integerOr(member.value(QLatin1String("XADIsDirectory")), 0) == 1;
    entry.size = std::max<qint64>(0, integerOr(member.value(QLatin1String("XADFileSize")), 0));
    entry.isEncrypted = integerOr(member.value(QLatin1String("XADIsEncrypted")), 0) == 1;
    // Read as seconds since 1970, with the fraction kept to the millisecond: 1700000000.5 becomes
    // 1700000000500. The clamp limits the product to 1e16, which fits a qint64.
    const QJsonValue date = member.value(QLatin1String("XADLastModificationDate"));
    entry.modificationDate = date.isDouble() && std::isfinite(date.toDouble())
        ? QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(date.toDouble(), -1e13, 1e13) * 1000), Qt::UTC)
        : now;
    const QJsonValue permissions = member.value(QLatin1String("XADPosixPermissions"));
    // Only the nine rwx bits stay: 33188 (octal 100644) becomes 0644.
    entry.permissions = isInteger(permissions) ? quint16(qint64(permissions.toDouble()) & 0777)
                                               : (entry.isDirectory ? 0755 : 0644);
    const QJsonValue index = member.value(QLatin1String("XADIndex"));
    if (isInteger(index) && index.toDouble() >= 0)
        entry.index = qint64(index.toDouble());
    return entry;
}

}  // namespace

LsarListing LsarListing::parse(const QByteArray& json, const QDateTime& now)
{
    const TessalError invalid = TessalError::connectionFailed(QStringLiteral("Invalid lsar JSON output"));
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // object() is empty for a document that is no object, so this lookup can come before the
    // check.
    const QJsonValue contents = document.object().value(QLatin1String("lsarContents"));
    if (!document.isObject() || !contents.isArray())
        throw invalid;
    const QJsonArray members = contents.toArray();
    for (const QJsonValue& member : members) {
        if (!member.isObject())
            throw invalid;
    }
    LsarListing listing;
    const QJsonValue encrypted = document.object()
                                     .value(QLatin1String("lsarProperties"))
                                     .toObject()
                                     .value(QLatin1String("XADIsEncrypted"));
    // Without an integer here isEncrypted stays unset, which callers can tell from false.
    if (isInteger(encrypted))
        listing.isEncrypted = qint64(encrypted.toDouble()) == 1;
    for (const QJsonValue& value : members) {
        const QJsonObject member = value.toObject();
        const QJsonValue name = member.value(QLatin1String("XADFileName"));
        if (!name.isString() || name.toString().isEmpty())
            continue;
        listing.entries.insert(withoutTrailingSlashes(name.toString()), entryOf(member, now));
    }
    return listing;
}
