#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class MountTable;

// Empties every Trash of the user for good: the home Trash and the Trash
// of each mounted volume, as the other desktops keep them. Blocking; run it
// on the I/O pool.
class TrashEmptier
{
public:
    // The user's Trash folders that exist: the home one, then for each
    // mount $topdir/.Trash/$uid (under a sticky .Trash) and $topdir/.Trash-$uid.
    // A folder that is a link or belongs to someone else is no Trash of
    // ours: emptying it would erase wherever it leads.
    static QStringList trashRootsOfUser(const MountTable& mounts);

    // Erases each item of each root's "files" folder with its record (a link
    // itself, never its target) and clears the folder-size cache. Items that
    // fail stay; the first failure's message is returned.
    static std::optional<QString> empty(const QStringList& roots);
};
