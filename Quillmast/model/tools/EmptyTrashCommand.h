#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class UserPrompter;

// File > Empty Trash…: asks application-modally, then erases every Trash
// of the user on the I/O pool and tells the first failure, if any.
class EmptyTrashCommand
{
public:
    static inline const QString confirmTitle = QStringLiteral("Empty the Trash?");
    static inline const QString confirmText
        = QStringLiteral("Are you sure you want to permanently erase the items in the Trash? You can\u2019t "
                         "undo this action.");
    static inline const QString emptyButton = QStringLiteral("Empty Trash");
    static inline const QString failureTitle = QStringLiteral("Couldn\u2019t Empty the Trash");
    static inline const QString failureFallback = QStringLiteral("The Trash could not be emptied.");

    // The Trash folders to empty, read on the I/O pool; the user's own by default.
    using TrashRoots = std::function<QStringList()>;

    explicit EmptyTrashCommand(UserPrompter& prompter, TrashRoots roots = {});

    QCoro::Task<> run();

private:
    UserPrompter& m_prompter;
    TrashRoots m_roots;
};
