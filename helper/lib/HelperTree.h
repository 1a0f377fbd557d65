#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/stat.h>

// Work on a whole tree by descriptors: no link is followed and nothing on
// another file system is entered, so a link or mount placed inside the tree
// cannot lead root outside it.
namespace HelperTree {

// Asked between items; true ends the work (the client has gone).
using Cancelled = std::function<bool()>;
// Changes one item through a descriptor opened on it (O_PATH, not
// followed); answers 0 or an errno.
using Change = std::function<int(int fd, const struct stat& status)>;

// Descriptors each folder level of a walk holds open while it works below.
inline constexpr int removeDescriptorsPerLevel = 1;
inline constexpr int changeDescriptorsPerLevel = 1;
inline constexpr int copyDescriptorsPerLevel = 3;

// Whether the tree at the item can be walked whole, each folder level
// holding `perLevel` descriptors, within those the process may still open:
// a walk that ran out of them half-way would leave its work half done.
bool fitsDescriptors(int parentFd, const QByteArray& name, int perLevel);

// The path of the first mount point at or below the item; empty when the
// tree lies on one mount.
QByteArray findMountPoint(int parentFd, const QByteArray& name, const QByteArray& path);
// Removes the item and all a folder holds; "" or the failure text.
QString remove(int parentFd, const QByteArray& name, const QByteArray& path);
// Applies the change to the item and every item below it on its file
// system; a "<path>: <error>" line per failure.
QStringList change(int parentFd, const QByteArray& name, const QByteArray& path, const Change& apply);
// Copies the item to `to` in `toParentFd` with its mode, owner, times and
// user attributes; only files, folders and links. "" or the failure text;
// on failure the partial copy is left for the caller to remove.
QString copy(int parentFd, const QByteArray& name, const QByteArray& path, int toParentFd,
             const QByteArray& to, const Cancelled& cancelled);

}  // namespace HelperTree
