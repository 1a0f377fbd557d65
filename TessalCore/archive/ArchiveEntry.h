#pragma once

#include "TessalCore/core/FileItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One member of a browsed archive, as its listing describes it.
struct ArchiveEntry
{
    bool isDirectory = false;
    qint64 size = 0;
    QDateTime modificationDate;
    // Within 0777.
    quint16 permissions = 0;
    // The member needs a password (only where the listing says so).
    bool isEncrypted = false;
    // The tool's own number for the member, where it selects members by number.
    std::optional<qint64> index;

    bool operator==(const ArchiveEntry&) const = default;

    // A folder that only the paths of other members imply.
    static ArchiveEntry impliedFolder();
    // The item showing this entry under path; hidden as the caller says.
    FileItem item(const QString& name, const QString& path, bool hidden) const;
};
