#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The file form of the record of own mounts: a JSON object whose
// "addresses" list holds the gio locations, each once.
class OwnMountAddresses
{
public:
    // Far above the shares one user mounts; a larger file is not ours.
    static constexpr qint64 largestFile = 256 * 1024;

    // A share location of bounded length without control characters, never
    // one gio would read as an option or a local path.
    static bool isShareAddress(const QString& address);

    static QByteArray encode(const QStringList& addresses);
    // Nothing unless data is that form within largestFile, every address a
    // share location; an address listed twice counts once.
    static std::optional<QStringList> decode(const QByteArray& data);
};
