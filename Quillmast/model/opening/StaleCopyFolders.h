#pragma once

#include <QByteArray>
#include <QString>

class QDateTime;

// The one sweep of the folders that hold local copies handed to other
// applications (Compare Files, Open, Open With, View). Those applications
// run detached and may keep a copy open long after the command ended, so a
// copy is not removed when they end; a later start of the application
// removes the copy folders an earlier run left.
class StaleCopyFolders
{
public:
    StaleCopyFolders() = delete;

    // Copies last changed this long ago belong to no application still using them.
    static constexpr qint64 staleAfterSeconds = 60 * 60;

    // Removes, with what they hold, the folders directly below folder whose
    // names start with prefix and that are real folders of this user last
    // changed before now minus staleAfterSeconds. folder itself must be a
    // real folder of this user, not a link. Follows no link and touches
    // nothing else. Blocking; reports nothing and stops at nothing.
    static void removeIn(const QString& folder, const QByteArray& prefix, const QDateTime& now);
};
