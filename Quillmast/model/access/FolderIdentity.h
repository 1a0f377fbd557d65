#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>
#include <optional>

// What identifies a folder the user picked: its path as given and the device
// and inode the path led to (links followed) when the record was made. Its
// bookmark data is the UTF-8 of the compact JSON object {"path", "device",
// "inode"}.
struct FolderIdentity
{
    QString path;
    qint64 device = 0;
    qint64 inode = 0;

    // The identity of the folder at path now. Throws PlatformException with
    // the errno text when it cannot be read, or ENOTDIR when it is no folder.
    static FolderIdentity of(const QString& path);

    QByteArray bookmarkData() const;
    // None unless the data is such an object: "path" an absolute path of
    // valid Unicode without NUL, "device" and "inode" whole numbers from 0.
    static std::optional<FolderIdentity> fromBookmarkData(const QByteArray& data);

    bool operator==(const FolderIdentity&) const = default;
};

// Lets gtest print identities in failures.
void PrintTo(const FolderIdentity& identity, std::ostream* os);
