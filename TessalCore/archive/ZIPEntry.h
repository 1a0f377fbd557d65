#pragma once

#include <QDateTime>
#include <QString>

// One member of a ZIP archive as its central directory describes it.
struct ZIPEntry
{
    // The member's exact name, less one trailing "/"; also its key.
    QString path;
    bool isDirectory = false;
    qint64 uncompressedSize = 0;
    qint64 compressedSize = 0;
    // Local time, as the archive stores it.
    QDateTime modificationDate;
    // Within 0777: set-ID and sticky bits are never set.
    quint16 permissions = 0;
    // A symbolic link (Unix type bits), whose data is its target.
    bool isSymlink = false;
    // Its data needs a password (traditional or AES encryption).
    bool isEncrypted = false;
    // Where its local header starts, which orders the members as a reader
    // that walks the file meets them.
    qint64 localHeaderOffset = 0;

    bool operator==(const ZIPEntry&) const = default;
};
