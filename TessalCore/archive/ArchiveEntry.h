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
    // The tool's own number for the member, where it selects members by
    // number; for a link, the number of the member whose bytes it gives.
    std::optional<qint64> index;
    // A link's target as stored: a symbolic one relative to its own folder,
    // a hard one from the archive's root. Shown as a plain file.
    std::optional<QString> linkTarget;
    bool isHardLink = false;
    // The link leads to no file of the archive: reading it fails.
    bool linkNamesNoFile = false;

    bool operator==(const ArchiveEntry&) const = default;

    // A folder that only the paths of other members imply.
    static ArchiveEntry impliedFolder();
    // The item showing this entry under path; hidden as the caller says.
    FileItem item(const QString& name, const QString& path, bool hidden) const;
};
