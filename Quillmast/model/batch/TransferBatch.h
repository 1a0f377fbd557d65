#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/batch/BatchConflicts.h"
#include "Quillmast/model/batch/BatchItem.h"
#include "Quillmast/model/batch/BatchRequest.h"
#include "Quillmast/model/batch/TransferConflictState.h"
#include "Quillmast/model/transfer/BatchSizes.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/UndoableOperation.h"

#include <QUuid>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CancellationBox;
class FolderMerge;
class OperationProgressView;
class ProgressPublisher;
class PaneManager;

// One copy or move of items from a source pane into a folder of a target
// pane, supervised from start to end: the read-only refusal, the
// confirmation, a progress window, the size measurement, one activity, a
// transfer slot, name clashes, automatic retries of passing failures, the
// permission question, the error question with Retry, Skip, Skip All and
// Abort, and at the end one undo entry and fresh listings.
//
// A replaced item on the local disk goes to the Trash first and comes back
// when its replacement fails or is cancelled; once replaced, it is in the
// undo entry with the copy or move. The item itself, or a folder that holds
// it, is never replaced. A cancel removes only what the batch itself
// created; a move removes no destination whose source is gone. The activity
// ends completed, failed (some item was not done) or cancelled (also by
// Abort). From its confirmation to its end it holds both providers, so a
// pane that leaves one disconnects it only after the batch. Runs on the GUI thread; the owner's disappearance
// ends it quietly. What a move that failed part-way had moved is in the undo entry with what its retries
// moved, and undo removes the folders it made once they are empty again. A folder to be carried inside itself
// is left out before the batch begins, with a line in the status bar. Keep the object until run() ends.
class TransferBatch
{
public:
    // Shows a line in the window's status bar for a few seconds.
    using StatusLine = std::function<void(const QString& message)>;

    TransferBatch(FileOperationType operation, PaneManager& source, PaneManager& target,
                  WindowContext services, QObject* owner, StatusLine statusLine = {});
    ~TransferBatch();
    TransferBatch(const TransferBatch&) = delete;
    TransferBatch& operator=(const TransferBatch&) = delete;

    // Never throws; an early end gives an empty result.
    QCoro::Task<BatchResult> run(BatchRequest request);

    static inline const QString confirmCopyKey = QStringLiteral("confirmCopy");
    static inline const QString confirmMoveKey = QStringLiteral("confirmMove");

private:
    using Item = BatchItem;

    // How the item loop ended.
    enum class LoopEnd { finished, cancelled, aborted };
    // What follows one item's attempt.
    enum class Next { retry, succeeded, failed, cancelled, aborted };
    // What the name step decided.
    // refused: the item cannot go there, and the user was told.
    enum class Naming { transfer, skip, cancel, refused };
    // The owner went away: the batch ends without touching anything of it.
    struct Abandoned
    {
    };

    bool isCopy() const { return m_operation == FileOperationType::copy; }
    void ensureAlive() const;
    bool cancelSignalled() const;

    // --- phases (TransferBatch.cpp) ---
    QCoro::Task<BatchResult> runPhases(BatchRequest request);
    QList<FileItem> itemsOf(const BatchRequest& request) const;
    QCoro::Task<QList<FileItem>> leaveOutThoseInsideThemselves(QList<FileItem> items);
    void holdProviders();
    QCoro::Task<bool> confirm(QList<FileItem> items);
    QCoro::Task<bool> estimateStreamsData(QString firstPath);
    QCoro::Task<bool> measure(QList<FileItem> items);
    void registerActivity(const QList<FileItem>& items);
    void startPublishing();
    QCoro::Task<bool> waitForSlot();
    QCoro::Task<BatchResult> complete(LoopEnd end);
    QCoro::Task<> settleInterruptedItem(Item& item, LoopEnd end);
    void recordTally(const Item& item);
    void pushUndo();
    QCoro::Task<> refreshPanes();

    // --- one item (TransferBatchItem.cpp) ---
    QCoro::Task<bool> loopHeadCancelled();
    QCoro::Task<std::optional<LoopEnd>> runItem(FileItem source);
    QCoro::Task<Naming> settleName(Item& item, QString chosenName);
    QCoro::Task<> refuseReplacingHolder(const Item& item);
    QCoro::Task<SizeTotals> sizeOf(FileItem item);
    QCoro::Task<> setAsideReplaced(Item& item);
    QCoro::Task<> putBackReplaced(Item& item);
    QCoro::Task<std::optional<LoopEnd>> transferItem(Item& item);
    QCoro::Task<BatchAttempt> attempt(Item& item);
    QCoro::Task<> notePartialMove(Item& item);
    QCoro::Task<> startTransfer(Item& item);
    TransferProgressFunction progressFunction(const Item& item) const;
    void recordSuccess(Item& item);
    void finishItem(const Item& item);
    SizeTotals doneShare(const Item& item);

    // --- failures (TransferBatchItem.cpp) ---
    QCoro::Task<Next> afterFailure(Item& item, std::exception_ptr failure);
    QCoro::Task<bool> countDown(const Item& item, std::exception_ptr failure);
    QCoro::Task<> prepareRetry(Item& item);
    QCoro::Task<Next> afterPermissionFailure(Item& item);
    QCoro::Task<Next> privilegedTransfer(Item& item);
    QCoro::Task<Next> askAfterError(Item& item, std::exception_ptr failure);

    const FileOperationType m_operation;
    QPointer<PaneManager> m_sourcePane;
    QPointer<PaneManager> m_targetPane;
    std::shared_ptr<TessalProvider> m_sourceProvider;
    const std::shared_ptr<TessalProvider> m_targetProvider;
    WindowContext m_services;
    QPointer<QObject> m_owner;
    StatusLine m_statusLine;
    TransferSettings m_settings;
    BatchConflicts m_conflicts;
    std::unique_ptr<FolderMerge> m_merge;

    int m_itemCount = 0;
    QString m_destFolder;
    bool m_recordsUndo = true;
    QHash<QString, QString> m_newNames;
    std::shared_ptr<OperationProgressView> m_view;
    // Where every progress figure goes, the workers' and the loop's alike.
    std::shared_ptr<ProgressPublisher> m_publisher;
    std::shared_ptr<CancellationBox> m_box;
    // The two providers, held from the confirmation to the end.
    std::vector<std::shared_ptr<void>> m_holds;
    QUuid m_activity;
    bool m_streamsData = true;
    bool m_holdsSlot = false;
    BatchSizes m_sizes;
    qint64 m_totalBytes = 0;
    qint64 m_totalFiles = 0;
    // The totals the progress shows, read on the GUI thread as it shows them.
    std::shared_ptr<SizeTotals> m_shownTotals;

    TransferConflictState m_state;
    QStringList m_sources;
    QStringList m_created;
    QList<CopiedItem> m_copies;
    QStringList m_movedSources;
    QStringList m_movedDestinations;
    QList<MovedFolder> m_movedFolders;
    QList<TrashedPath> m_trashed;
    qint64 m_processedBytes = 0;
    qint64 m_filesDone = 0;
    int m_failedItems = 0;
    std::optional<Item> m_current;
};
