#pragma once

#include <QString>

class QDateTime;

// The folders that hold local copies of server files for Compare Files,
// one fresh folder (mode 0700) per copy directly below a private temp root.
// The compare tools run detached and may keep a file open long after the
// command ended, so copies are not removed when a tool ends; a later start
// of the application removes those an earlier run left.
class CompareCopies
{
public:
    // Copies last changed this long ago belong to no compare still open.
    static constexpr qint64 staleAfterSeconds = 60 * 60;

    // A fresh folder of its own below root. Blocking; throws PlatformException.
    static QString makeFolder(const QString& root);
    // Removes, with what they hold, the copy folders directly below root
    // that are real folders of this user last changed before now minus
    // staleAfterSeconds. Follows no link and touches nothing else below
    // root. Blocking; reports nothing and stops at nothing.
    static void removeStale(const QString& root, const QDateTime& now);
};
