#pragma once

#include <QString>

#include <optional>

// Where one item went in the Trash.
struct TrashedItem
{
    QString original;
    // The item's place in the Trash's "files" folder.
    QString trashPath;
    // Its put-back record in the "info" folder.
    QString infoPath;
};

// The freedesktop.org Trash, shared with the other desktops: the home Trash
// in $XDG_DATA_HOME/Trash, and a Trash on each other volume. Items move in
// by one rename on their own device, never by a copy. Blocking; safe from
// any thread.
class Trash
{
public:
    // Moves the item (a link itself, not what it leads to) to the Trash.
    // Its record is created first, exclusively, under a name that is free
    // in both folders, and removed again when the rename fails. Throws
    // TessalError naming path: notFound, permissionDenied, or unknown (no
    // usable Trash, a failed rename). An item that was moved aside under a
    // temporary name before it was replaced is recorded as recordedAs, so
    // putting it back brings it to the name it had.
    static TrashedItem moveToTrash(const QString& path, const std::optional<QString>& recordedAs = {});

    // Puts a trashed item back at original, making its folder where missing,
    // and then removes its record. Never replaces: an item at original
    // fails with alreadyExists. Throws TessalError naming the path concerned.
    static void restore(const QString& trashPath, const QString& original);

    // Where the record of the item at trashPath says it came from; nothing
    // when the item is not in a Trash or has no readable record.
    static std::optional<QString> originalPath(const QString& trashPath);

    // Deletes a trashed item for good, with its record. Throws
    // PlatformException with the first failure.
    static void erase(const QString& trashPath);

    // Whether the volume of path keeps a Trash: false for network file
    // systems, read-only mounts and volumes without a usable Trash folder;
    // true when that cannot be told.
    static bool volumeSupportsTrash(const QString& path);

    // Whether folder is a Trash (holding "files" and "info"): the home
    // Trash, or one of another volume by its freedesktop.org name.
    static bool isTrashRoot(const QString& folder);

    // The record that belongs to an item of a Trash's "files" folder;
    // nothing for a path elsewhere.
    static std::optional<QString> infoPathFor(const QString& trashPath);
};
