#pragma once

#include "TessalCore/local/FileIdentity.h"

#include <QString>

#include <optional>

// One name in one folder, the folder known by its identity with links
// resolved, so that an entry reached through a linked folder, "..", a bind
// mount or another spelling is recognised as the one entry it is.
class DirectoryEntry
{
public:
    // Nothing when the path's folder cannot be reached or its last
    // component is no name ("/", ".", "..").
    static std::optional<DirectoryEntry> of(const QString& path);

    // Whether both name one directory entry: the same folder and the same
    // name, or, on a volume that ignores letter case, two spellings of a
    // name the folder lists once.
    bool isSameEntry(const DirectoryEntry& other) const;
    // Whether both are entries of one file that has more than one name (hard
    // links), so that removing one name keeps the file under the other.
    bool isOtherLinkOf(const DirectoryEntry& other) const;

    const QString& name() const { return m_name; }

private:
    bool isListedExactly() const;

    QString m_folderPath;
    FileIdentity m_folder;
    QString m_name;
    // What the name holds, the name itself looked at (links not followed).
    std::optional<FileIdentity> m_item;
    bool m_itemIsFolder = false;
    quint64 m_linkCount = 0;
};
