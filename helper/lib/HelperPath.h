#pragma once

#include "helper/lib/UniqueFd.h"

#include <QByteArray>
#include <QString>

// An item the helper acts on: its folder, held open, and its last name,
// which is never followed. Opening the folder follows no link an
// unprivileged user could have placed, so no link or ".." redirects root.
struct HelperPath
{
    QByteArray path;
    UniqueFd parent;
    QByteArray name;
    // Why the path is refused outright ("Invalid path: ...", "Path passes
    // through a symbolic link: ..."); empty when it is not.
    QString refusal;
    // errno of opening the folder; 0 when it is open.
    int error = 0;

    bool isOpen() const { return refusal.isEmpty() && error == 0; }
    // The path as the replies show it.
    QString text() const { return QString::fromUtf8(path); }
    // "<path>: <strerror>", the text of a failed file operation.
    QString failure(int errorNumber) const;

    static HelperPath open(const QByteArray& path);
    // Whether the path is absolute and has no ".", ".." or empty component.
    static bool isWellFormed(const QByteArray& path);
};

namespace HelperPaths {

// "<path>: <strerror>" for any path.
QString failure(const QByteArray& path, int errorNumber);
// The path of an open descriptor that the system calls taking a path reach
// the descriptor's own inode through.
QByteArray procPath(int fd);
// Whether only root may change the folder: root's, and writable by no one
// else unless sticky.
bool isRootOnlyFolder(int folderFd);

}  // namespace HelperPaths
