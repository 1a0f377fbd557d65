#pragma once

#include <QString>

class MountTable;

// The Trash folder that takes an item: the home Trash for items on the
// home Trash's volume, else the Trash of the item's volume, so trashing is
// always a rename on one device and never a copy.
class TrashLocation
{
public:
    // Finds, and makes where missing, the Trash for the item at path (an
    // absolute path; a link is trashed itself). On another volume that is
    // $topdir/.Trash/$uid when $topdir/.Trash is a sticky folder and no
    // link, else $topdir/.Trash-$uid. Throws TessalError naming path: notFound,
    // or unknown when no usable Trash is on the item's volume.
    static TrashLocation forItem(const QString& path, const MountTable& mounts);
    // Whether an item at path could go to a Trash; false for network file
    // systems, read-only mounts and volumes without a usable Trash folder.
    static bool isAvailable(const QString& path, const MountTable& mounts);

    // The folder holding "files" and "info".
    const QString& root() const { return m_root; }
    QString filesDir() const;
    QString infoDir() const;
    // Empty for the home Trash.
    const QString& topDir() const { return m_topDir; }
    // How the record names original: absolute in the home Trash, relative
    // to the top folder elsewhere.
    QString recordedPath(const QString& original) const;

private:
    TrashLocation(QString root, QString topDir);

    QString m_root;
    QString m_topDir;
};
