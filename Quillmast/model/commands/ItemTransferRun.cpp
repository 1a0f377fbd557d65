/*
 * Copies or moves a list of items one after another between two providers and returns the paths
 * that were reached. For each step, run has settleConflict look at the destination and turn the
 * user's answer into a Target, then has transfer carry it out, and asks about a failure. What was
 * really done collects in one Record, from which recordUndo makes a single undo entry at the end.
 * Skipping an item lets the rest go on, while a cancel or abort ends the run with the finished
 * part kept. m_owner is tested after waits, because it may vanish meanwhile.
 */
#include "Quillmast/model/commands/ItemTransferRun.h"

#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/conflict/ConflictResolution.h"
#include "Quillmast/model/conflict/TransferConflictState.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/transfer/FolderMerge.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/undo/FileOperationUndoManager.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <typeinfo>

namespace {

bool isLocal(const TessalProvider& provider)
{
    return typeid(provider) == typeid(LocalProvider);
}

// An exception_ptr can be inspected only by rethrowing it. It must not be null here; run calls
// this after testing that there was a failure.
bool isCancellation(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransferCancelledByUser&) {
        return true;
    } catch (const TessalError& error) {
        return error.kind() == TessalError::Kind::operationCancelled;
    } catch (...) {
        return false;
    }
}

}  // namespace

// The owner must not be null: run stops at the first item when m_owner tests false.
ItemTransferRun::ItemTransferRun(ItemTransferRunServices services, FileOperationType operation,
                                 std::shared_ptr<TessalProvider> source,
                                 std::shared_ptr<TessalProvider> destination, QObject* owner)
    : m_services(std::move(services))
    , m_operation(operation)
    , m_source(std::move(source))
    , m_destination(std::move(destination))
    , m_owner(owner)
{
}

QCoro::Task<QStringList> ItemTransferRun::run(QList<Step> steps)
{
    QStringList reached;
    Record record;
    // Returns before the progress view is asked for, so an empty list shows the user nothing.
    if (steps.isEmpty())
        co_return reached;
    const std::unique_ptr<OperationProgressView> progress
        = m_services.progress->show(m_operation, int(steps.size()), std::nullopt, m_services.window);
    qint64 totalBytes = 0;
    for (const Step& step : steps)
        totalBytes += step.item.size();
    qint64 bytesDone = 0;
    bool skipAll = false;
    bool stopped = false;
    auto token = std::make_shared<TransferCancellationToken>();
    for (int i = 0; i < steps.size() && !stopped; ++i) {
        if (progress->isCancelled())
            break;
        const Step& step = steps.at(i);
        // For items of 10, 20 and 30 bytes the third is announced with 30 of 60 bytes done and
        // index 2. Skipped and failed items count as done too, so the figure keeps pace with the
        // list.
        progress->updateProgress(step.item.name(), bytesDone, totalBytes, i, int(steps.size()));
        auto settling = settleConflict(step.item, step.destPath);
        const Target target = co_await settling;
        if (!m_owner)
            co_return reached;
        if (target.settled == Settled::cancel)
            break;
        if (target.settled == Settled::skip) {
            bytesDone += step.item.size();
            continue;
        }
        for (;;) {
            std::exception_ptr failure;
            try {
                // A retry comes back here with the same target, so the conflict question is not
                // repeated.
                auto transferring = transfer(step, target, token, record);
                co_await transferring;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!m_owner)
                co_return reached;
            if (!failure) {
                // The target's path, since a rename answer may have changed it from step.destPath.
                reached.append(target.path);
                break;
            }
            // A cancellation is the user's own wish, so it ends the run without an error question.
            if (isCancellation(failure)) {
                stopped = true;
                break;
            }
            if (skipAll)
                break;
            auto asking = FileOperationErrorDialog::showError(*m_services.prompter, failure, step.item,
                                                              m_operation, m_services.window);
            const auto action = co_await asking;
            if (!m_owner)
                co_return reached;
            if (action == FileOperationErrorDialog::ErrorAction::retry)
                continue;
            if (action == FileOperationErrorDialog::ErrorAction::abort)
                stopped = true;
            skipAll = action == FileOperationErrorDialog::ErrorAction::skipAll;
            break;
        }
        bytesDone += step.item.size();
    }
    // Cancel and abort arrive here as well, so the items finished before them can still be undone.
    progress->dismiss();
    recordUndo(record);
    co_return reached;
}

QCoro::Task<ItemTransferRun::Target> ItemTransferRun::settleConflict(FileItem item, QString destPath)
{
    // A transfer with neither flag is right just for a free path; this is what goes back unchanged
    // when the probe finds nothing.
    Target target{Settled::transfer, destPath, false, false};
    struct Existing
    {
        FileItem item;
        // Replacing an item with itself would destroy the only copy there is.
        bool itself = false;
    };
    const auto source = m_source;
    const auto destination = m_destination;
    // The lambda holds its own copies of the providers and paths, so it does not reach into this
    // object from the pool.
    auto probing = onIoPool([source, destination, destPath, from = item.path()]() -> std::optional<Existing> {
        if (!destination->exists(destPath))
            return std::nullopt;
        Existing found;
        try {
            found.item = destination->stat(destPath);
        } catch (const TessalError&) {
            // Known to exist, its details unreadable: the question names it all the same.
            found.item.setNameInFolder(LocalPath::parent(destPath), LocalPath::lastComponent(destPath));
        }
        // Equal paths settle it when both sides share one provider object. Two local providers may
        // be separate objects, so for them LocalProvider is asked about the files instead.
        found.itself = (source == destination && from == destPath)
            || (isLocal(*source) && isLocal(*destination) && LocalProvider::isSameFile(from, destPath));
        return found;
    });
    const std::optional<Existing> found = co_await probing;
    if (!found || !m_owner)
        co_return target;
    const bool itself = found->itself;
    const FileItem* existing = &found->item;
    auto asking = ConflictResolutionDialog::showConflict(*m_services.prompter, item, *existing, m_operation,
                                                         m_services.window);
    const ConflictResolution answer = co_await asking;
    if (!m_owner) {
        target.settled = Settled::cancel;
        co_return target;
    }
    switch (answer) {
    case ConflictResolution::overwrite:
    case ConflictResolution::overwriteAll: target.overwrite = true; break;
    case ConflictResolution::overwriteIfNewer:
    case ConflictResolution::overwriteIfNewerAll:
        // Strictly newer: an item dated 12:01 replaces one dated 12:00, but equal dates skip it.
        target.overwrite = item.modificationDate() > existing->modificationDate();
        target.settled = target.overwrite ? Settled::transfer : Settled::skip;
        break;
    case ConflictResolution::merge:
    // Unless both are folders the flag stays false, and the last check below turns the answer into
    // a skip.
    case ConflictResolution::mergeAll: target.merge = item.isDirectory() && existing->isDirectory(); break;
    case ConflictResolution::rename:
    case ConflictResolution::renameAll: {
        // A rename sets neither flag, so it has to return past the checks below, which would take
        // it for a skip. This also lets an item be copied beside itself under another name.
        auto naming = ConflictResolutionDialog::generateUniqueName(
            LocalPath::lastComponent(destPath), LocalPath::parent(destPath), m_destination);
        target.path = LocalPath::child(LocalPath::parent(destPath), co_await naming);
        if (!m_owner)
            target.settled = Settled::cancel;
        co_return target;
    }
    case ConflictResolution::skip:
    case ConflictResolution::skipAll: target.settled = Settled::skip; break;
    case ConflictResolution::cancel: target.settled = Settled::cancel; break;
    }
    if (itself && (target.overwrite || target.merge))
        target.settled = Settled::skip;
    // Something exists at the path by now, so a transfer without leave to overwrite or merge must
    // not start.
    if (target.settled == Settled::transfer && !target.overwrite && !target.merge)
        target.settled = Settled::skip;
    co_return target;
}

// Throws when the item fails, for run to handle. A plain copy or move is added to the record after
// its wait, so a failed one leaves no entry.
QCoro::Task<> ItemTransferRun::transfer(Step step, Target target,
                                        std::shared_ptr<TransferCancellationToken> token, Record& record)
{
    if (target.merge) {
        FolderMerge merge(*m_services.transfer, *m_services.prompter, *m_services.defaults,
                          m_services.window);
        FolderMergeRequest request;
        request.item = step.item;
        request.destPath = target.path;
        request.sourceProvider = m_source;
        request.destProvider = m_destination;
        request.operation = m_operation;
        request.cancellationToken = token;
        request.totalBytes = step.item.size();
        TransferConflictState state;
        // Starts empty at each attempt, so a retry after a partial merge does not add the earlier
        // attempt's entries again.
        TransferMergeTally tally;
        std::exception_ptr failure;
        try {
            auto merging = merge.mergeFolder(request, state, tally);
            co_await merging;
        } catch (...) {
            failure = std::current_exception();
        }
        // What the merge did before a failure stays done, and undoable.
        record.merged = true;
        // These entries carry no source; the empty string marks them for recordUndo.
        for (const QString& created : std::as_const(tally.created))
            record.copies.append({QString(), created});
        for (const TransferMergeTally::Move& moved : std::as_const(tally.moved))
            record.moves.append({moved.source, moved.dest});
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    ItemTransferRequest request;
    request.item = step.item;
    request.destPath = target.path;
    request.sourceProvider = m_source;
    request.destProvider = m_destination;
    request.overwrite = target.overwrite;
    request.cancellationToken = token;
    request.sizeHint = step.item.size();
    if (m_operation == FileOperationType::move) {
        auto moving = m_services.transfer->performCrossProviderMove(request);
        co_await moving;
        record.moves.append({step.item.path(), target.path});
    } else {
        auto copying = m_services.transfer->performCrossProviderCopy(request);
        co_await copying;
        record.copies.append({step.item.path(), target.path});
    }
}

// Does nothing without an undo manager or unless both sides are local. Pairs from the record
// become parallel lists: a move of "/a/x" to "/b/x" puts each path at the same index.
void ItemTransferRun::recordUndo(const Record& record) const
{
    if (!m_services.undo || !isLocal(*m_source) || !isLocal(*m_destination))
        return;
    QStringList sources;
    QStringList destinations;
    if (m_operation == FileOperationType::move) {
        for (const auto& [source, destination] : record.moves) {
            sources.append(source);
            destinations.append(destination);
        }
        if (!sources.isEmpty())
            m_services.undo->registerMove(sources, destinations);
        return;
    }
    QList<CopiedItem> copies;
    // An entry from a merge has an empty source and adds to destinations alone, so the two lists
    // can differ in length.
    for (const auto& [source, created] : record.copies) {
        if (!source.isEmpty())
            sources.append(source);
        destinations.append(created);
        copies.append({source, created, false});
    }
    if (destinations.isEmpty())
        return;
    // What a merge made inside an existing folder has no source of its own
    // to copy again, so such a run leaves redo to copy its sources whole.
    if (record.merged)
        copies.clear();
    m_services.undo->registerCopy(sources, LocalPath::parent(destinations.first()), destinations, copies);
}
