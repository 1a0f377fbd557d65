#pragma once

#include "TessalCore/archive/ArchiveEntry.h"
#include "TessalCore/core/AsyncStream.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The members of a listed ZIP or RAR archive by their exact names (less
// trailing "/"), and the listing, lookup and search that walk them without
// running a tool. Folders that only longer names imply are listed, never
// found by lookup or search. A value: callers copy it under their lock.
class ArchiveEntryTable
{
public:
    ArchiveEntryTable() = default;
    explicit ArchiveEntryTable(QHash<QString, ArchiveEntry> entries);

    const QHash<QString, ArchiveEntry>& entries() const { return m_entries; }
    std::optional<ArchiveEntry> entry(const QString& key) const;

    // The direct children of path: members first, then implied folders.
    QList<FileItem> list(const QString& path, bool includeHidden) const;
    // The item of the member under key, reached by callerPath.
    std::optional<FileItem> item(const QString& key) const;
    // The members below in (a plain prefix test) whose names hold query,
    // ignoring case; hidden names included.
    QList<FileItem> search(const QString& query, const QString& in) const;

    // The table key a caller's path names: a leading "<archive file name or
    // path>#" is dropped, otherwise one leading "/". A "#" anywhere else is
    // part of the name.
    static QString memberKey(const QString& path, const QString& archivePath);
    // The path with every leading and trailing "/" removed.
    static QString trimmedSlashes(const QString& path);

private:
    QHash<QString, ArchiveEntry> m_entries;
};

// A finished stream of items.
AsyncStream<FileItem> streamOf(const QList<FileItem>& items);
