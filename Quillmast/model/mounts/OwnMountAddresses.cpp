/*
 * Converts the list of share addresses to compact JSON and back. Decoding is all or nothing: one
 * bad entry rejects the whole list, so no caller works with part of a record. The address test is
 * shared with OwnMountRecord::add.
 */
#include "Quillmast/model/mounts/OwnMountAddresses.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

constexpr qsizetype kLongestAddress = 4096;

const QString kAddressesKey = QStringLiteral("addresses");

}  // namespace

bool OwnMountAddresses::isShareAddress(const QString& address)
{
    if (address.size() > kLongestAddress)
        return false;
    // An empty address fails here too, as it has no scheme.
    if (!address.startsWith(QLatin1String("smb://")) && !address.startsWith(QLatin1String("afp://"))
        && !address.startsWith(QLatin1String("nfs://")))
        return false;
    return std::none_of(address.begin(), address.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QByteArray OwnMountAddresses::encode(const QStringList& addresses)
{
    return QJsonDocument(QJsonObject{{kAddressesKey, QJsonArray::fromStringList(addresses)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<QStringList> OwnMountAddresses::decode(const QByteArray& data)
{
    if (data.size() > largestFile)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // For text that did not parse, object() is empty and value() gives an undefined value, so the
    // next check rejects it.
    const QJsonValue list = document.object().value(kAddressesKey);
    if (!document.isObject() || !list.isArray())
        return std::nullopt;
    QStringList addresses;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isString() || !isShareAddress(entry.toString()))
            return std::nullopt;
        // The first occurrence keeps its place: a, b, a becomes a, b.
        if (!addresses.contains(entry.toString()))
            addresses << entry.toString();
    }
    return addresses;
}
