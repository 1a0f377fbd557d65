#pragma once

#include "Quillmast/model/appremover/AssociatedFile.h"

#include <QList>
#include <QSet>
#include <QStringList>

// Finds what applications left in the user's folders: for each application
// the application itself (and the items that are the same application),
// then, named by its identifier I and its name N where each is one safe
// path component, $XDG_CONFIG_HOME/x, $XDG_CACHE_HOME/x, $XDG_DATA_HOME/x,
// ~/.var/app/I and $XDG_STATE_HOME/x, leaving out folders the desktop
// shares between applications. Each item is measured and listed once.
// Reads the disk: blocking, for the I/O pool.
class AssociatedFileFinder
{
public:
    AssociatedFileFinder() = delete;

    // The rows for appPaths, in the order the list shows them.
    static QList<AssociatedFile> findAssociatedFiles(const QStringList& appPaths);
    // Appends the rows of one application that are new to seenPaths.
    static void collectAssociatedFiles(const QString& appPath, QSet<QString>& seenPaths,
                                       QList<AssociatedFile>& files);
    // Logical bytes: a file's size; for a folder (a link at the path
    // followed) the sizes of everything below it, links not followed.
    // Never fails: what cannot be read counts 0.
    static qint64 calculateSize(const QString& path);
    // By the type's raw value, discovery order kept among equal types.
    static void sortForDisplay(QList<AssociatedFile>& files);
};
