#pragma once

#include <QString>

class QDateTime;

// The folders that hold local copies of server files for Compare Files,
// one fresh folder (mode 0700) per copy directly below a private temp root.
// The compare tools run detached and may keep a file open long after the
// command ended, so copies are not removed when a tool ends; a later start
// of the application removes those an earlier run left (StaleCopyFolders).
class CompareCopies
{
public:
    // A fresh folder of its own below root. Blocking; throws PlatformException.
    static QString makeFolder(const QString& root);
    // Removes the copy folders directly below root that an earlier run
    // left, as StaleCopyFolders::removeIn does. Blocking.
    static void removeStale(const QString& root, const QDateTime& now);
};
