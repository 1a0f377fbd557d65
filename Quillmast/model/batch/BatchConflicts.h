#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/batch/TransferConflictState.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class FileItem;
class QObject;
class TessalProvider;
class UserDefaults;
class UserPrompter;

// What a batch does with an item whose destination is taken: the answer
// the user gave for all conflicts earlier in the batch, else the stored
// policy, else the conflict question. GUI thread only.
class BatchConflicts
{
public:
    BatchConflicts(UserPrompter& prompter, UserDefaults& defaults, QObject* window = nullptr);

    // existing is what stands at the destination; existingKnown is false
    // when its details could not be read (no date: replace-if-newer skips).
    // An incoming file is read again from sourceProvider (when given) where
    // its date decides or the question shows it; the question reads where an
    // existing link leads from destinationProvider. Never throws.
    QCoro::Task<TransferConflictState::Outcome> resolve(FileItem item, FileItem existing, bool existingKnown,
                                                        FileOperationType operation,
                                                        TransferConflictState& state,
                                                        std::shared_ptr<TessalProvider> sourceProvider,
                                                        std::shared_ptr<TessalProvider> destinationProvider);

    // What the batch offers the decision when the destination's details
    // cannot be read: its name, the incoming item's kind, dates of now, mode 644.
    static FileItem unreadableDestination(const QString& path, const FileItem& incoming);

private:
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    QPointer<QObject> m_window;
};
