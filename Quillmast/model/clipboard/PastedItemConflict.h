#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/batch/TransferConflictState.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class TessalProvider;
class UserDefaults;
class UserPrompter;
struct TrashedPath;

// What a paste or drop does with an item whose destination already exists:
// the batch's remembered answer decides first, then the stored policy, then
// the conflict question. Replace on the local disk sends the old item to the
// Trash first, so that undo brings it back; when the Trash refuses it, the
// user is asked before the old item is overwritten for good. On a server
// Replace overwrites in place. GUI thread only.
class PastedItemConflict
{
public:
    // Moves a local item to the Trash and returns where it went. Blocking;
    // throws when the Trash refuses it.
    using TrashFunction = std::function<QString(const QString& path)>;

    struct Request
    {
        // The arriving item as listed.
        FileItem item;
        QString destPath;
        // The folder the item goes into.
        QString folder;
        std::shared_ptr<TessalProvider> sourceProvider;
        std::shared_ptr<TessalProvider> destProvider;
        bool destinationIsLocal = false;
        FileOperationType operation = FileOperationType::copy;
    };

    struct Resolution
    {
        TransferConflictState::Outcome outcome = TransferConflictState::Outcome::skip;
        // Replace: whether the transfer overwrites what is still there.
        bool overwrite = false;
        // Where the item goes: a new free name for keep both.
        QString destPath;
    };

    PastedItemConflict(UserPrompter& prompter, UserDefaults& defaults, TrashFunction moveToTrash,
                       QPointer<QObject> window);

    // The Freedesktop Trash, with the put-back record.
    static QString moveToSystemTrash(const QString& path);

    // trashed receives the old item of a Replace on the local disk.
    QCoro::Task<Resolution> resolve(Request request, TransferConflictState& state,
                                    QList<TrashedPath>& trashed);

private:
    using Action = TransferConflictState::Action;
    using Outcome = TransferConflictState::Outcome;

    QCoro::Task<Resolution> replace(const Request& request, QList<TrashedPath>& trashed);
    QCoro::Task<bool> confirmOverwrite(const Request& request, std::exception_ptr failure);
    std::optional<Action> policyAnswer(bool bothFolders) const;

    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    TrashFunction m_moveToTrash;
    QPointer<QObject> m_window;
};
