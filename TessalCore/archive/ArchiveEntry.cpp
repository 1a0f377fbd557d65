/*
 * Turns listed archive members, and folders that have no entry of their own, into FileItem values.
 */
#include "TessalCore/archive/ArchiveEntry.h"

ArchiveEntry ArchiveEntry::impliedFolder()
{
    ArchiveEntry entry;
    entry.isDirectory = true;
    // No listing gives a date for such a folder, so it carries the current time.
    entry.modificationDate = QDateTime::currentDateTime();
    entry.permissions = 0755;
    return entry;
}

FileItem ArchiveEntry::item(const QString& name, const QString& path, bool hidden) const
{
    FileItem item;
    item.setName(name);
    item.setPath(path);
    item.setDirectory(isDirectory);
    item.setSize(size);
    item.setModificationDate(modificationDate);
    // An entry holds a single date, which serves for both.
    item.setCreationDate(modificationDate);
    item.setPosixPermissions(permissions);
    item.setHidden(hidden);
    return item;
}
