/*
 * Runs a paste or drop as one batch, item after item. transferItems() reads the items and opens
 * the progress view, handleItem() settles placement and name conflicts, transferWithRetry() and
 * transferStep() do the transfer and ask about errors, and finish() records the undo and refreshes
 * the panes. The Batch lives in the coroutine frame of transferItems() and the steps share it by
 * reference, which holds because each is awaited there. This object or the pane may be deleted
 * during a wait, so QPointers are checked before members are used again.
 */
#include "Quillmast/model/clipboard/PasteAndDrop.h"

#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/app/WindowContext.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/BatchGuards.h"
#include "Quillmast/model/clipboard/ClipboardLog.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/FolderMerge.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "Quillmast/model/undo/TransferUndoRecord.h"
#include "Quillmast/model/window/DualPaneController.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/LocalProvider.h"

#include <chrono>
#include <cstdlib>

namespace {

using Outcome = TransferConflictState::Outcome;

constexpr std::chrono::seconds kStatusDuration{4};

std::optional<QString> realPath(const QString& path)
{
    // With a null buffer realpath() allocates the result itself, hence the free() below. It fails
    // for a path that does not exist.
    char* resolved = ::realpath(PathCodec::encode(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = PathCodec::decode(resolved);
    std::free(resolved);
    return result;
}

// The same directory entry, links not followed: a copy onto itself.
bool sameEntry(const QString& first, const QString& second)
{
    const std::optional<LocalFileInfo::Status> a = LocalFileInfo::itemStatus(first);
    const std::optional<LocalFileInfo::Status> b = LocalFileInfo::itemStatus(second);
    // An inode number is unique only within its device, so both must match. If either status
    // cannot be read, the answer is no.
    return a && b && a->device == b->device && a->inode == b->inode;
}

// Whether folder is the real folder item or lies below it, links resolved.
bool liesInside(const FileItem& item, const QString& folder)
{
    // A link is not taken for the folder it points to, so it may be put inside its own target.
    if (!item.isDirectory() || item.isSymlink())
        return false;
    const std::optional<QString> inner = realPath(folder);
    const std::optional<QString> outer = realPath(item.path());
    // Both sides are resolved so that a way through a link is noticed: with "/l" linking to "/a",
    // putting "/a" into "/l/sub" compares "/a/sub" with "/a/".
    return inner && outer && (*inner == *outer || inner->startsWith(*outer + QLatin1Char('/')));
}

// Where a local item stands against its destination before any conflict.
enum class Placement { elsewhere, insideItself, ownFolder };

}  // namespace

// What one transfer carries through its steps. Items, providers and folder are fixed before the
// first item is handled; the lists at the end grow along the way and become the undo record.
struct PasteAndDrop::Batch
{
    QList<FileItem> items;
    std::shared_ptr<TessalProvider> source;
    std::shared_ptr<TessalProvider> dest;
    bool sourceIsLocal = false;
    bool destIsLocal = false;
    bool isMove = false;
    FileOperationType operation = FileOperationType::copy;
    QString folder;
    QPointer<PaneManager> pane;
    std::unique_ptr<OperationProgressView> progress;
    qint64 totalBytes = 0;
    // Skipped items are added too, so the progress does not fall behind.
    qint64 bytesDone = 0;
    // Answers that hold for the rest of the batch, such as skipping all errors.
    TransferConflictState state;
    // Filled by plain copies and by merges, not by plain moves, which go to moved.
    QStringList sources;
    QStringList created;
    QList<TransferMergeTally::Move> moved;
    QList<TrashedPath> trashed;
};

PasteAndDrop::PasteAndDrop(DualPaneController& panes, PasteServices services, QObject* parent)
    : QObject(parent)
    , m_panes(panes)
    , m_services(std::move(services))
{
}

QString PasteAndDrop::insideItselfMessage(const QString& name)
{
    return QStringLiteral("Can't put \u201C") + DisplayName::shown(name)
        + QStringLiteral("\u201D inside itself");
}

QString PasteAndDrop::groupName(FileOperationType operation, int itemCount)
{
    return TransferUndoRecord::groupName(operation, itemCount);
}

QCoro::Task<> PasteAndDrop::transferLocalFiles(QStringList paths, QString folder, PaneManager& pane,
                                               bool isMove)
{
    // A local provider serves as the source, so dropped files take the same route as items of a
    // connection.
    auto transferring
        = transferItems(std::make_shared<LocalProvider>(QStringLiteral("/")), paths, folder, pane, isMove);
    co_await transferring;
}

QCoro::Task<> PasteAndDrop::transferItems(std::shared_ptr<TessalProvider> source, QStringList paths,
                                          QString folder, PaneManager& pane, bool isMove)
{
    QPointer<PasteAndDrop> self(this);
    QPointer<PaneManager> target(&pane);
    if (!source || !pane.provider())
        co_return;
    auto refusing = BatchGuards::refuseIfReadOnly(*m_services.context->prompter, pane.location(),
                                                  m_services.context->window);
    // The wait stands first in the condition, so self and target are checked after it and not
    // before.
    if (co_await refusing || !self || !target)
        co_return;
    Batch batch;
    batch.pane = target;
    batch.source = source;
    // Fixed for the whole batch: the items still go to this provider if the pane shows another one
    // later.
    batch.dest = target->provider();
    batch.folder = folder;
    batch.isMove = isMove;
    batch.operation = isMove ? FileOperationType::move : FileOperationType::copy;
    batch.sourceIsLocal = TransferDecisions::isLocalProvider(*source);
    batch.destIsLocal = TransferDecisions::isLocalProvider(*batch.dest);
    // Items that are gone, or cannot be read, are left out without a word.
    auto reading = onIoPool([source, paths, local = batch.sourceIsLocal] {
        QList<FileItem> items;
        for (const QString& path : paths) {
            // Caught per path, so one unreadable item does not cost the others. The error must not
            // leave the worker, as the batch goes on without the item.
            try {
                items.append(local ? FileItem::from(path) : source->stat(path));
            } catch (...) {
                qCDebug(lcClipboard) << "left out:" << path << UserFacingError::ofCurrent().description;
            }
        }
        return items;
    });
    batch.items = co_await reading;
    // With nothing left to transfer, this ends before any progress is shown.
    if (!self || !batch.pane || batch.items.isEmpty())
        co_return;
    for (const FileItem& item : batch.items)
        batch.totalBytes += item.size();
    batch.progress = m_services.context->progress->show(batch.operation, int(batch.items.size()),
                                                        std::nullopt, m_services.context->window);
    for (int i = 0; i < batch.items.size(); ++i) {
        // Checked between items. Leaving the loop still leads to finish(), so what was transferred
        // before the cancel gets its undo record and the panes are refreshed.
        if (batch.progress->isCancelled())
            break;
        auto handling = handleItem(batch, i);
        const Step step = co_await handling;
        // finish() is passed over here, because it works on members that are gone.
        if (!self)
            co_return;
        // A cancel or abort stops the remaining items but not finish().
        if (step == Step::ended)
            break;
        batch.bytesDone += batch.items.at(i).size();
    }
    auto finishing = finish(batch);
    co_await finishing;
}

QCoro::Task<PasteAndDrop::Step> PasteAndDrop::handleItem(Batch& batch, int index)
{
    QPointer<PasteAndDrop> self(this);
    const FileItem item = batch.items.at(index);
    batch.progress->updateProgress(item.name(), batch.bytesDone, batch.totalBytes, index,
                                   int(batch.items.size()));
    // Comparing places on disk makes sense only when both ends are local; otherwise equal paths
    // may name different things.
    const bool checkPlacement = batch.destIsLocal && batch.sourceIsLocal;
    struct Look
    {
        QString destPath;
        Placement placement = Placement::elsewhere;
        bool exists = false;
    };
    // The worker gets its own copies of the item, the folder and the provider pointers, so it does
    // not read the Batch from another thread.
    auto looking = onIoPool([item, source = batch.source, dest = batch.dest, folder = batch.folder,
                             defaults = m_services.context->defaults, checkPlacement] {
        Look look;
        // The settings may change the name, so the destination is built from the result, and the
        // checks below look at the path that will really be written.
        const QString name
            = TransferSettings(*defaults).uploadName(item.name(), *source, *dest, folder, true);
        look.destPath = LocalPath::child(folder, name);
        // The order matters: a folder put inside itself is refused before anything else, and an
        // item that is its own destination must not be reported as a conflict with itself. Only
        // what passes both is looked up on the destination.
        if (checkPlacement && liesInside(item, folder))
            look.placement = Placement::insideItself;
        else if (checkPlacement && sameEntry(item.path(), look.destPath))
            look.placement = Placement::ownFolder;
        else
            look.exists = dest->exists(look.destPath);
        return look;
    });
    const Look look = co_await looking;
    if (!self)
        co_return Step::ended;

    switch (look.placement) {
    case Placement::insideItself:
        Q_EMIT m_panes.temporaryMessageRequested(insideItselfMessage(item.name()), kStatusDuration);
        // Only this item is refused; the batch goes on with the next.
        co_return Step::skipped;
    case Placement::ownFolder: {
        // The item is already where the move would put it.
        if (batch.isMove)
            co_return Step::skipped;
        // Copying into the item's own folder makes a duplicate under a generated name, without
        // asking about a conflict.
        auto naming = ConflictResolutionDialog::generateUniqueName(item.name(), batch.folder, batch.dest);
        const QString name = co_await naming;
        if (!self)
            co_return Step::ended;
        auto copying = transferWithRetry(batch, item, LocalPath::child(batch.folder, name), false, false);
        co_return co_await copying;
    }
    case Placement::elsewhere: break;
    }
    if (!look.exists) {
        auto transferring = transferWithRetry(batch, item, look.destPath, false, false);
        co_return co_await transferring;
    }

    // Made anew for each conflict. What has to last from one item to the next is kept in
    // batch.state, and batch.trashed is passed along for the undo record.
    PastedItemConflict conflict(*m_services.context->prompter, *m_services.context->defaults,
                                m_services.moveToTrash, m_services.context->window);
    auto resolving = conflict.resolve(
        {item, look.destPath, batch.folder, batch.source, batch.dest, batch.destIsLocal, batch.operation},
        batch.state, batch.trashed);
    const PastedItemConflict::Resolution resolution = co_await resolving;
    if (!self)
        co_return Step::ended;
    switch (resolution.outcome) {
    case Outcome::replace:
    // Both are a plain transfer here; they differ only in the path and the overwrite flag the
    // resolution carries.
    case Outcome::keepBoth: {
        auto transferring = transferWithRetry(batch, item, resolution.destPath, resolution.overwrite, false);
        co_return co_await transferring;
    }
    case Outcome::merge: {
        auto merging = transferWithRetry(batch, item, resolution.destPath, false, true);
        co_return co_await merging;
    }
    case Outcome::skip: co_return Step::skipped;
    case Outcome::cancel: break;
    }
    co_return Step::ended;
}

// Repeats one transfer until it succeeds or an answer ends it. Item and path are taken by value,
// so they last through every attempt and the question between them.
QCoro::Task<PasteAndDrop::Step> PasteAndDrop::transferWithRetry(Batch& batch, FileItem item, QString destPath,
                                                                bool overwrite, bool merge)
{
    QPointer<PasteAndDrop> self(this);
    for (;;) {
        // The error is carried out of the handler because C++ allows no co_await inside a catch
        // block.
        std::exception_ptr failure;
        try {
            auto transferring = transferStep(batch, item, destPath, overwrite, merge);
            co_await transferring;
            co_return Step::done;
        } catch (const TransferCancelledByUser&) {
            co_return Step::ended;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return Step::ended;
        // Set when the user chose to skip all errors, for this item or an earlier one; no further
        // question is asked.
        if (batch.state.skipErrors)
            co_return Step::skipped;
        auto asking = FileOperationErrorDialog::showError(*m_services.context->prompter, failure, item,
                                                          batch.operation, m_services.context->window);
        const FileOperationErrorDialog::ErrorAction action = co_await asking;
        if (!self)
            co_return Step::ended;
        switch (action) {
        // Continues the loop around the switch, so the step runs again from its beginning with the
        // same arguments.
        case FileOperationErrorDialog::ErrorAction::retry: continue;
        // Noted for the rest of the batch, then handled like a single skip.
        case FileOperationErrorDialog::ErrorAction::skipAll: batch.state.noteErrorSkipAll(); [[fallthrough]];
        case FileOperationErrorDialog::ErrorAction::skip: co_return Step::skipped;
        case FileOperationErrorDialog::ErrorAction::abort: co_return Step::ended;
        }
    }
}

// Makes one attempt and throws when it fails. The batch's lists are filled only after the awaited
// call returned, so a failed attempt adds no entry and a retry does not record the item twice. The
// references stay valid because transferWithRetry() holds item and path while it waits.
QCoro::Task<> PasteAndDrop::transferStep(Batch& batch, const FileItem& item, const QString& destPath,
                                         bool overwrite, bool merge)
{
    const bool bothLocal = batch.sourceIsLocal && batch.destIsLocal;
    if (merge) {
        // A fresh tally per attempt: a retry counts again from the start.
        TransferMergeTally tally;
        FolderMerge merger(*m_services.context->transfer, *m_services.context->prompter,
                           *m_services.context->defaults, m_services.context->window.data());
        FolderMergeRequest request{item, destPath,   batch.source, batch.dest, batch.operation,
                                   {},   item.size()};
        // Shares batch.state, so answers given for the whole batch hold inside the folder too, and
        // those given inside it hold for later items.
        auto merging = merger.mergeFolder(request, batch.state, tally);
        co_await merging;
        batch.sources.append(item.path());
        batch.created.append(tally.created);
        batch.moved.append(tally.moved);
        // The undo record needs only where an item was and where it lies in the trash.
        for (const TrashedItem& setAside : std::as_const(tally.trashed))
            batch.trashed.append({setAside.original, setAside.trashPath});
        co_return;
    }
    ItemTransferRequest request{item, destPath, batch.source, batch.dest, overwrite, {}, item.size()};
    if (batch.isMove) {
        auto moving = m_services.context->transfer->performCrossProviderMove(request);
        co_await moving;
        // A pair of old and new path is of use to undo only when both are on the local disk.
        if (bothLocal)
            batch.moved.append({item.path(), destPath});
        co_return;
    }
    auto copying = m_services.context->transfer->performCrossProviderCopy(request);
    co_await copying;
    batch.sources.append(item.path());
    batch.created.append(destPath);
}

// Undo acts on local paths, so only a batch between two local ends is
// recorded: a server's path would name a local item of the same path.
void PasteAndDrop::registerUndo(const Batch& batch)
{
    if (!batch.destIsLocal || !batch.sourceIsLocal)
        return;
    // The count is that of all items read, including those that were skipped or not reached.
    const TransferUndoRecord record{
        batch.operation, int(batch.items.size()), batch.sources, batch.folder, batch.created, {}, batch.moved,
        batch.trashed};
    record.registerOn(*m_services.context->undo);
}

QCoro::Task<> PasteAndDrop::finish(Batch& batch)
{
    QPointer<PasteAndDrop> self(this);
    batch.progress->dismiss();
    // Done before the first wait in this method, so the record is made even if this object goes
    // away while a pane refreshes.
    registerUndo(batch);
    const std::optional<QString> summary = batch.state.silentSkipSummary();
    // Held as QPointers, since a pane can close while the one before it refreshes.
    QList<QPointer<PaneManager>> refreshed{batch.pane};
    // A move also empties its place of origin, which either pane may show; a copy changes only the
    // target.
    if (batch.isMove) {
        for (PaneManager* other : {&m_panes.leftPaneManager(), &m_panes.rightPaneManager()}) {
            // The target is in the list already and would be refreshed twice.
            if (other != batch.pane)
                refreshed.append(other);
        }
    }
    for (const QPointer<PaneManager>& pane : refreshed) {
        if (!pane)
            continue;
        auto refreshing = pane->refresh();
        co_await refreshing;
        if (!self)
            co_return;
    }
    // Shown last, when the panes already list the result.
    if (summary)
        Q_EMIT m_panes.temporaryMessageRequested(*summary, kStatusDuration);
}
