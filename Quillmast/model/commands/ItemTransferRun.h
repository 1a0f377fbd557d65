#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class FileOperationUndoManager;
class ItemTransfer;
class ProgressPresenter;
class TessalProvider;
class UserDefaults;
class UserPrompter;

// What a run of item transfers uses; the window is the one its questions
// and its progress window belong to.
struct ItemTransferRunServices
{
    UserPrompter* prompter = nullptr;
    ProgressPresenter* progress = nullptr;
    FileOperationUndoManager* undo = nullptr;
    ItemTransfer* transfer = nullptr;
    UserDefaults* defaults = nullptr;
    QPointer<QObject> window;
};

// The copies or moves of a few items of one command, each to a full
// destination path, through the item transfer: a progress window with
// Cancel, the conflict question where a destination is taken (overwrite,
// skip, keep both under a numbered name, merge folders), Retry, Skip, Skip
// All or Abort when an item fails, and one undo entry when both sides are
// the local disk (undo acts on local paths). The commands that copy under
// a chosen name, duplicate and gather into a new folder run through it.
// GUI thread only.
class ItemTransferRun
{
public:
    struct Step
    {
        FileItem item;
        QString destPath;
    };

    // owner is the command that runs it: once it is gone (its window
    // closed), the run stops at its next step and touches none of services.
    ItemTransferRun(ItemTransferRunServices services, FileOperationType operation,
                    std::shared_ptr<TessalProvider> source, std::shared_ptr<TessalProvider> destination,
                    QObject* owner);

    // The destination paths made (copies) or reached (moves), in step order;
    // what was skipped or not reached is left out.
    QCoro::Task<QStringList> run(QList<Step> steps);

private:
    enum class Settled { transfer, skip, cancel };
    struct Target
    {
        Settled settled = Settled::transfer;
        QString path;
        bool overwrite = false;
        bool merge = false;
    };

    // What the run changed, for its undo entry: copies made (a merge lists
    // only what it created inside) and items moved.
    struct Record
    {
        QList<QPair<QString, QString>> copies;
        QList<QPair<QString, QString>> moves;
        bool merged = false;
    };

    QCoro::Task<Target> settleConflict(FileItem item, QString destPath);
    QCoro::Task<> transfer(Step step, Target target, std::shared_ptr<class TransferCancellationToken> token,
                           Record& record);
    void recordUndo(const Record& record) const;

    ItemTransferRunServices m_services;
    FileOperationType m_operation;
    std::shared_ptr<TessalProvider> m_source;
    std::shared_ptr<TessalProvider> m_destination;
    QPointer<QObject> m_owner;
};
