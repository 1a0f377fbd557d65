#pragma once

#include <QDateTime>
#include <QString>

// One member of a ZIP archive as its listing shows it.
struct ZIPEntry
{
    // The member's exact name, less one trailing "/"; also its key.
    QString path;
    bool isDirectory = false;
    qint64 uncompressedSize = 0;
    // Not listed: always 0.
    qint64 compressedSize = 0;
    // Local time, as the archive stores it.
    QDateTime modificationDate;
    // Within 0777: set-ID and sticky bits are never set.
    quint16 permissions = 0;

    bool operator==(const ZIPEntry&) const = default;
};
