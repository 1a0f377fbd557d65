/*
 * Takes one item of a batch from its name to its outcome, and turns each failure into a retry, a
 * skip or an early end. runItem settles the name, sets a replaced item aside and hands over to
 * transferItem, which repeats attempts until afterFailure or a success says what comes next. The
 * stages share one BatchItem in m_current: its flags overwrite, merge and destinationExisted tell
 * later stages what may be done to the destination. File access that can block runs on the I/O
 * pool with its inputs captured by value, and ensureAlive follows the waits so that a batch
 * without its owner stops there.
 */
#include "Quillmast/model/batch/BatchLog.h"
#include "Quillmast/model/batch/TransferBatch.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/admin/AdminClient.h"
#include "Quillmast/model/admin/AdminError.h"
#include "Quillmast/model/alerts/Alert.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/FileOperationErrorDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/alerts/UserPrompter.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/PartialMove.h"
#include "Quillmast/model/batch/SourceOverlap.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/ProgressPublisher.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "Quillmast/model/transfer/FolderMerge.h"
#include "Quillmast/model/transfer/PermissionFailure.h"
#include "Quillmast/model/transfer/ReplacedItemTrash.h"
#include "Quillmast/model/transfer/RetryRules.h"
#include "Quillmast/model/transfer/TotalSizeMeasurement.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"

namespace {

using namespace std::chrono_literals;
using Outcome = TransferConflictState::Outcome;

// The longest single sleep of the retry countdown, and so roughly how long a cancel or a pause can
// go unnoticed while it runs.
constexpr auto kCountdownStep = 100ms;

// An exception_ptr gives access to its exception by rethrowing alone, so this and the two tests
// below throw and catch to learn the type. The pointer must not be null: rethrowing a null one is
// undefined.
bool isProviderCancel(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TessalError& error) {
        return error.kind() == TessalError::Kind::operationCancelled;
    } catch (...) {
        return false;
    }
}

// Kept apart from the provider's cancel because afterFailure marks the view as cancelled for this
// one and leaves the view alone for the other.
bool isUserCancel(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TransferCancelledByUser&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Lets privilegedTransfer tell a prompt the user closed from a privileged operation that went
// wrong; the first brings no further question.
bool isDismissedPrompt(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AdminError& error) {
        return error.kind() == AdminError::Kind::userCancelled;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Tests for a cancel on both sides of the pause: the first test spares a cancelled batch the wait,
// the second catches a cancel given while it was paused.
QCoro::Task<bool> TransferBatch::loopHeadCancelled()
{
    if (cancelSignalled()) {
        m_view->markCancelled();
        co_return true;
    }
    auto waiting = m_services.activities->waitWhilePaused(m_activity);
    co_await waiting;
    ensureAlive();
    if (cancelSignalled()) {
        m_view->markCancelled();
        co_return true;
    }
    co_return false;
}

// An empty result means the loop may go on to the next item, whether this one was transferred,
// skipped or failed. A LoopEnd value ends the whole loop.
QCoro::Task<std::optional<TransferBatch::LoopEnd>> TransferBatch::runItem(FileItem source)
{
    auto checking = loopHeadCancelled();
    if (co_await checking)
        co_return LoopEnd::cancelled;
    // The item lives in the batch and not in this coroutine's frame, so it is still there after a
    // cancelled or aborted return. The reference stays good until the next emplace, which destroys
    // the previous item.
    m_current.emplace();
    Item& item = *m_current;
    item.item = source;
    // New names are looked up by source path, and an item without one keeps its own name.
    // uploadName may alter the result for the target, so destPath can end in something other than
    // chosenName.
    const QString chosenName = m_newNames.value(source.path(), source.name());
    const QString name = m_settings.uploadName(chosenName, *m_sourceProvider, *m_targetProvider);
    item.destPath = LocalPath::child(m_destFolder, name);
    m_publisher->report({source.name(), m_processedBytes, m_filesDone});
    // A move settles the size first, so a skip counts the item's files too.
    if (!isCopy()) {
        auto sizing = sizeOf(source);
        item.size = co_await sizing;
        ensureAlive();
    }
    auto settling = settleName(item, chosenName);
    const Naming naming = co_await settling;
    ensureAlive();
    if (naming == Naming::cancel) {
        m_view->markCancelled();
        co_return LoopEnd::cancelled;
    }
    // Both leave the item where it is, but a refusal counts as a failed item and a skip does not.
    if (naming == Naming::skip || naming == Naming::refused) {
        if (naming == Naming::refused)
            ++m_failedItems;
        // A copy counts a skipped item by its listed size alone.
        if (isCopy())
            item.size = {source.size(), 0};
        // The skipped share still moves the progress on. Skipping a copy listed at 500 bytes adds
        // 500 bytes and no files; a skipped move adds the size settled above.
        finishItem(item);
        co_return std::nullopt;
    }
    if (isCopy()) {
        auto sizing = sizeOf(source);
        item.size = co_await sizing;
        ensureAlive();
    }
    // Must come after the naming, which sets overwrite, and before the first attempt, which would
    // otherwise replace the old item directly.
    auto settingAside = setAsideReplaced(item);
    co_await settingAside;
    ensureAlive();
    auto transferring = transferItem(item);
    co_return co_await transferring;
}

// Decides by probing the destination: a free path is transferred to at once, a taken one needs an
// outcome from m_state or from the user. The answer is carried partly by the return value and
// partly by the item, whose destPath and flags may change here.
QCoro::Task<TransferBatch::Naming> TransferBatch::settleName(Item& item, QString chosenName)
{
    struct Probe
    {
        bool exists = false;
        SourceOverlap overlap = SourceOverlap::none;
    };
    // The overlap is looked up only when something is at the destination; otherwise it stays none.
    auto probing = onIoPool([source = m_sourceProvider, target = m_targetProvider,
                             sourcePath = item.item.path(), path = item.destPath] {
        Probe probe;
        probe.exists = target->exists(path);
        if (probe.exists)
            probe.overlap = sourceOverlap(*source, sourcePath, *target, path);
        return probe;
    });
    const Probe probe = co_await probing;
    if (!probe.exists)
        co_return Naming::transfer;
    ensureAlive();
    // An outcome that m_state already has for this clash spares both the stat and the question.
    std::optional<Outcome> outcome = m_state.shortcut();
    if (!outcome) {
        // The question comes with the figures as they are.
        m_publisher->flush();
        auto reading = onIoPool([target = m_targetProvider, path = item.destPath, incoming = item.item] {
            try {
                return std::pair(target->stat(path), true);
            } catch (...) {
                qCDebug(lcBatch) << "destination unreadable:" << path
                                 << UserFacingError::ofCurrent().description;
                return std::pair(BatchConflicts::unreadableDestination(path, incoming), false);
            }
        });
        const auto [existing, known] = co_await reading;
        ensureAlive();
        auto resolving = m_conflicts.resolve(item.item, existing, known, m_operation, m_state,
                                             m_sourceProvider, m_targetProvider);
        outcome = co_await resolving;
        ensureAlive();
    }
    switch (*outcome) {
    case Outcome::replace:
        // The item is already where it was to go.
        if (probe.overlap == SourceOverlap::same)
            co_return Naming::skip;
        // Replacing a folder that holds the source would take the source with it. Copying /a/b/b
        // into /a, for example, aims at /a/b, which is the folder the item is in.
        if (probe.overlap == SourceOverlap::holds) {
            auto refusing = refuseReplacingHolder(item);
            co_await refusing;
            ensureAlive();
            co_return Naming::refused;
        }
        // The two flags go together: overwrite lets the transfer replace what is there, and
        // destinationExisted keeps prepareRetry and notePartialMove from treating it as the
        // batch's own leftovers.
        item.overwrite = true;
        item.destinationExisted = true;
        co_return Naming::transfer;
    case Outcome::merge:
        // A folder merged into itself would meet each of its files as its own clash.
        if (probe.overlap == SourceOverlap::same)
            co_return Naming::skip;
        item.merge = true;
        item.destinationExisted = true;
        co_return Naming::transfer;
    case Outcome::skip: co_return Naming::skip;
    case Outcome::cancel: co_return Naming::cancel;
    case Outcome::keepBoth: break;
    }
    // Both kept: a free numbered form of the name the item was to have.
    auto naming = ConflictResolutionDialog::generateUniqueName(chosenName, m_destFolder, m_targetProvider);
    const QString freeName = co_await naming;
    ensureAlive();
    const QString freePath = LocalPath::child(m_destFolder, freeName);
    // If the generator returns the very path that the probe found taken, the item there is treated
    // as not the batch's, so no retry clears it away. A different path counts as new.
    item.destinationExisted = freePath == item.destPath;
    item.destPath = freePath;
    co_return Naming::transfer;
}

// Only informs: the answer to the alert is not read, and the caller counts the item as failed once
// the alert is closed.
QCoro::Task<> TransferBatch::refuseReplacingHolder(const Item& item)
{
    const QString verb = isCopy() ? QStringLiteral("copied") : QStringLiteral("moved");
    const QString folder = LocalPath::lastComponent(item.destPath);
    const Alert alert = Alert::message(
        AlertStyle::warning, QStringLiteral("Cannot Replace ") + DisplayName::quoted(folder),
        DisplayName::quoted(folder) + QStringLiteral(" holds ") + DisplayName::quoted(item.item.name())
            + QStringLiteral(", the item being ") + verb
            + QStringLiteral(", so it cannot be replaced by it. Both stay as they are."),
        m_services.window);
    auto telling = m_services.prompter->ask(alert);
    co_await telling;
}

// Takes the cheapest figure that will do: the one measured earlier, then the listed size as one
// file, and last a walk through the folder. A plain file of 300 bytes gives 300 bytes and 1 file;
// so does a folder listed at 300 bytes when no data is streamed.
QCoro::Task<SizeTotals> TransferBatch::sizeOf(FileItem item)
{
    if (const auto measured = m_sizes.perItem.constFind(item.path()); measured != m_sizes.perItem.cend())
        co_return *measured;
    if (!item.isDirectory() || !m_streamsData)
        co_return SizeTotals{item.size(), 1};
    // The weak pointer keeps the measurement from prolonging the life of the box, and a box that
    // is gone counts as cancelled, so a measurement does not outlast its batch.
    auto isCancelled = [box = std::weak_ptr(m_box)] {
        const auto held = box.lock();
        return !held || held->isCancelled();
    };
    auto measurement = std::make_shared<TotalSizeMeasurement>(m_sourceProvider, isCancelled,
                                                              TotalSizeMeasurement::OnProgress{});
    auto measuring = measurement->measureFolder(item.path());
    co_return co_await measuring;
}

// Applies to a plain replacement on a local target; a merge keeps the existing folder in place. If
// the Trash does not take the item, overwrite stays set and the transfer replaces it directly,
// with nothing to put back afterwards.
QCoro::Task<> TransferBatch::setAsideReplaced(Item& item)
{
    if (!item.overwrite || item.merge || !TransferDecisions::isLocalProvider(*m_targetProvider))
        co_return;
    // The replaced item waits in the Trash, so a replacement that fails or
    // is cancelled gives it back, and one that succeeds leaves it to put back.
    auto trashing = onIoPool([path = item.destPath]() -> std::optional<TrashedItem> {
        try {
            return ReplacedItemTrash::setAside(path);
        } catch (...) {
            qCDebug(lcBatch) << "not set aside:" << path << UserFacingError::ofCurrent().description;
            return std::nullopt;
        }
    });
    item.setAside = co_await trashing;
    if (item.setAside) {
        // The destination is free now: whatever appears there is the batch's.
        item.overwrite = false;
        // From here on a failed move is surveyed for what it had moved, and prepareRetry may clear
        // or merge into what an attempt left at this path.
        item.destinationExisted = false;
        if (m_services.log)
            m_services.log->log(isCopy() ? QStringLiteral("copy") : QStringLiteral("move"),
                                QStringLiteral("replaced item set aside: ") + item.destPath
                                    + QStringLiteral(" -> ") + item.setAside->trashPath);
    }
}

// Undoes setAsideReplaced after a failure. A failure to put back becomes a line in the log and
// does not reach the caller, so the batch goes on with its next item.
QCoro::Task<> TransferBatch::putBackReplaced(Item& item)
{
    if (!item.setAside)
        co_return;
    const TrashedItem setAside = *item.setAside;
    // Cleared before the wait, so a second call for the same item finds nothing to do. The copy
    // above has to be taken first, since the reset destroys the original.
    item.setAside.reset();
    const bool copy = isCopy();
    auto restoring = onIoPool([source = m_sourceProvider, target = m_targetProvider,
                               sourcePath = item.item.path(), setAside, copy]() -> QString {
        try {
            if (!ReplacedItemTrash::putBack(*source, *target, sourcePath, setAside, copy))
                return QStringLiteral("kept the moved item; the replaced one stays in the Trash");
            return QStringLiteral("put back ") + setAside.original;
        } catch (const std::exception& failure) {
            return QStringLiteral("could not put back ") + setAside.original + QStringLiteral(": ")
                + QString::fromUtf8(failure.what());
        }
    });
    const QString outcome = co_await restoring;
    if (m_services.log)
        m_services.log->log(copy ? QStringLiteral("copy") : QStringLiteral("move"), outcome);
}

// Runs attempts until one outcome settles the item. The number of rounds has no limit here:
// automatic retries are bounded by afterFailure, while the user may ask for another as often as
// they like.
QCoro::Task<std::optional<TransferBatch::LoopEnd>> TransferBatch::transferItem(Item& item)
{
    for (;;) {
        auto attempting = attempt(item);
        const std::exception_ptr failure = (co_await attempting).failure;
        ensureAlive();
        // The survey comes before the decision because a cancel, an abort or a skip may follow,
        // and each must still leave a record of what was moved. With a destination that existed
        // before, its older contents could not be told from moved ones.
        if (failure && !isCopy() && !item.destinationExisted) {
            auto noting = notePartialMove(item);
            co_await noting;
            ensureAlive();
        }
        Next next = Next::succeeded;
        if (failure) {
            auto deciding = afterFailure(item, failure);
            next = co_await deciding;
            ensureAlive();
        }
        switch (next) {
        case Next::retry: continue;
        case Next::succeeded:
            recordSuccess(item);
            finishItem(item);
            co_return std::nullopt;
        case Next::failed: {
            ++m_failedItems;
            // A failed item may have done part of its work, so its tally is recorded as well,
            // before the replaced item is put back.
            recordTally(item);
            auto puttingBack = putBackReplaced(item);
            co_await puttingBack;
            ensureAlive();
            finishItem(item);
            co_return std::nullopt;
        }
        // A cancelled or aborted item is left unsettled in m_current: it is not added to the
        // progress, and an item set aside for it is still noted in setAside. An abort counts the
        // item as failed, a cancel does not.
        case Next::cancelled: co_return LoopEnd::cancelled;
        case Next::aborted: ++m_failedItems; co_return LoopEnd::aborted;
        }
    }
}

// Runs one try and returns its failure as a value, null on success. A co_await is not allowed
// inside a catch block, so the questions and waits that follow a failure have to happen after the
// handler has ended.
QCoro::Task<BatchAttempt> TransferBatch::attempt(Item& item)
{
    item.started = true;
    auto token = std::make_shared<TransferCancellationToken>();
    // Each attempt has a token of its own, which the box holds just while the attempt runs; a
    // token used by an earlier attempt is not carried into a retry.
    m_box->set(token);
    item.tally.resetCounts();
    std::exception_ptr failure;
    try {
        std::optional<QCoro::Task<>> running;
        {
            // The item's one binding: the engine and the merge read it as
            // they start, and hand no token down.
            const TransferScope scope(token, m_view->throttle());
            // QCoro tasks start at once, so creating the task here runs its beginning inside the
            // scope. The optional lets the task outlive the block, so the scope has ended before
            // the wait gives control back to the event loop.
            running.emplace(startTransfer(item));
        }
        co_await *running;
    } catch (...) {
        failure = std::current_exception();
    }
    m_box->clear();
    co_return BatchAttempt{failure};
}

// May run after each of several failed attempts, so it adds just what is not yet listed. If the
// first survey found a and b and the second finds a, b and c, only c is appended.
QCoro::Task<> TransferBatch::notePartialMove(Item& item)
{
    // The destination is the item's own, so whatever of the source left for
    // it is moved, whether a retry follows or not.
    auto surveying
        = onIoPool([source = m_sourceProvider, target = m_targetProvider, from = item.item.path(),
                    to = item.destPath] { return PartialMove::survey(*source, from, *target, to); });
    const PartialMove found = co_await surveying;
    for (const TransferMergeTally::Move& moved : found.moved) {
        if (!item.tally.moved.contains(moved))
            item.tally.moved.append(moved);
    }
    for (const MovedFolder& folder : found.folders) {
        if (!item.movedFolders.contains(folder))
            item.movedFolders.append(folder);
    }
}

// Not a coroutine itself: it returns the task of the merge or the engine unchanged, so that work
// starts within the caller's scope. The merge flag is tested first, so it wins over overwrite.
QCoro::Task<> TransferBatch::startTransfer(Item& item)
{
    const TransferProgressFunction progress = progressFunction(item);
    if (item.merge) {
        FolderMergeRequest request{item.item,   item.destPath, m_sourceProvider, m_targetProvider,
                                   m_operation, progress,      item.size.bytes};
        // A merge into a destination that was not there before the batch
        // is a retried move finishing what its first attempt began.
        request.finishesMove = !item.destinationExisted;
        return m_merge->mergeFolder(std::move(request), m_state, item.tally);
    }
    ItemTransferRequest request{item.item,      item.destPath, m_sourceProvider, m_targetProvider,
                                item.overwrite, progress,      item.size.bytes};
    return isCopy() ? m_services.transfer->performCrossProviderCopy(std::move(request))
                    : m_services.transfer->performCrossProviderMove(std::move(request));
}

// The returned function holds the publisher and plain values, not the batch or the item. With 1000
// bytes done before and an item of 400 bytes, a fraction of 0.25 reports 1100.
TransferProgressFunction TransferBatch::progressFunction(const Item& item) const
{
    // What was done before the item is captured now, so a retry reports
    // from the same starting point again.
    return [publisher = m_publisher, name = item.item.name(), bytesBefore = m_processedBytes,
            filesBefore = m_filesDone, itemBytes = item.size.bytes](double fraction, int files) {
        publisher->report({name, bytesBefore + qint64(double(itemBytes) * fraction), filesBefore + files});
    };
}

// The tally is recorded for each kind of item, and for a merge that is all: its destination folder
// is not listed as created or moved as a whole.
void TransferBatch::recordSuccess(Item& item)
{
    // The replaced item stays in the Trash, where undo finds it.
    if (item.setAside) {
        m_trashed.append({item.setAside->original, item.setAside->trashPath});
        item.setAside.reset();
    }
    recordTally(item);
    if (item.merge)
        return;
    if (isCopy()) {
        m_created.append(item.destPath);
        m_copies.append({item.item.path(), item.destPath, false});
    } else if (!item.tally.moved.contains({item.item.path(), item.destPath})) {
        // Reached only if the surveys of failed attempts had not already listed this whole move,
        // which would otherwise be recorded twice. The two lists run in parallel: entries at the
        // same index belong to one move.
        m_movedSources.append(item.item.path());
        m_movedDestinations.append(item.destPath);
    }
}

// Called once for an item that was transferred, skipped or failed, so the next item's progress
// starts where this one's share ends. Calling it twice would count the share twice.
void TransferBatch::finishItem(const Item& item)
{
    const SizeTotals done = doneShare(item);
    m_processedBytes += done.bytes;
    m_filesDone += done.files;
    m_publisher->report({item.item.name(), m_processedBytes, m_filesDone});
}

// Besides returning the share, this may raise the batch's totals, so it must run once per item.
// Taking the larger of each figure means the share is not below what the totals already allow for.
SizeTotals TransferBatch::doneShare(const Item& item)
{
    if (!item.merge)
        return item.size;
    // A merge counts the files it met; a batch that measured nothing (a
    // move that only renames) counted the folder as one file of its listed
    // size, so the totals grow by what the merge found beyond that.
    const SizeTotals done{std::max(item.tally.bytes, item.size.bytes),
                          std::max<qint64>(item.tally.files, item.size.files)};
    if (done == item.size)
        return done;
    // A folder counted as 1 file of 4096 bytes whose merge met 7 files of 10000 bytes raises the
    // totals by 6 files and 5904 bytes. Without this the progress would pass its own total.
    m_totalBytes += done.bytes - item.size.bytes;
    m_totalFiles += done.files - item.size.files;
    *m_shownTotals = {m_totalBytes, m_totalFiles};
    m_services.activities->updateTotals(m_activity, m_totalFiles, m_totalBytes);
    return done;
}

// --- failures ---

QCoro::Task<TransferBatch::Next> TransferBatch::afterFailure(Item& item, std::exception_ptr failure)
{
    // Whatever follows (a countdown, a question) shows the figures as they are.
    m_publisher->flush();
    // Cancels are sorted out before anything else, so that they bring neither a countdown nor a
    // question.
    if (isProviderCancel(failure))
        co_return Next::cancelled;
    if (isUserCancel(failure)) {
        m_view->markCancelled();
        co_return Next::cancelled;
    }
    // An ordinary failure that arrives once a cancel was signalled is taken as part of the cancel,
    // whatever its type.
    if (cancelSignalled())
        co_return Next::cancelled;
    const bool permission = PermissionFailure::isPermissionError(failure);
    // With a budget of 3, failures at attempt 0, 1 and 2 each lead to a countdown, and one at
    // attempt 3 falls through to the question. Permission failures skip the countdown.
    if (!permission && item.attempt < m_settings.automaticRetryBudget() && RetryRules::isTransient(failure)) {
        auto counting = countDown(item, failure);
        if (!co_await counting) {
            m_view->markCancelled();
            co_return Next::cancelled;
        }
        auto preparing = prepareRetry(item);
        co_await preparing;
        ++item.attempt;
        co_return Next::retry;
    }
    // The privileged transfer copies or moves an item whole and knows no merge, so a merge goes on
    // to the general error question. This test precedes skipErrors, so the permission question is
    // asked even after Skip All.
    if (permission && !item.merge) {
        auto asking = afterPermissionFailure(item);
        co_return co_await asking;
    }
    if (m_state.skipErrors)
        co_return Next::failed;
    auto asking = askAfterError(item, failure);
    co_return co_await asking;
}

// Gives true when the delay has run out and false on a cancel. It leaves item.attempt alone and
// shows the number of the coming retry, so the first, at attempt 0, reads as 1.
QCoro::Task<bool> TransferBatch::countDown(const Item& item, std::exception_ptr failure)
{
    const QString attempt = QString::number(item.attempt + 1);
    const QString maxRetries = QString::number(m_settings.maxRetries());
    if (m_services.log)
        m_services.log->log(isCopy() ? QStringLiteral("copy") : QStringLiteral("move"),
                            QStringLiteral("auto-retry ") + attempt + QLatin1Char('/') + maxRetries
                                + QStringLiteral(" for ") + item.item.path() + QStringLiteral(": ")
                                + FileOperationErrorDialog::fullText(failure));
    const QString status = QStringLiteral("Retrying ") + item.item.name() + QStringLiteral(" (") + attempt
        + QStringLiteral(" of ") + maxRetries + QStringLiteral(")\u2026");
    m_view->setRetryStatus(status);
    ActivityManager& activities = *m_services.activities;
    activities.updateCurrentFile(m_activity, status);
    const Pause pause = pauseOrTimer(m_services.pause);
    // The delay is in seconds: 2.5 becomes 2500 ms, which is 25 steps. The count goes by steps
    // slept and not by the clock, so time spent paused does not shorten it.
    auto remaining = std::chrono::milliseconds(qint64(RetryRules::retryDelay(item.attempt + 1) * 1000));
    for (;;) {
        // Tested at the head of each round, before the remaining time, so a cancel given during
        // the last step or during a pause still prevents the retry.
        if (cancelSignalled())
            co_return false;
        // A paused batch holds its countdown where it is.
        if (activities.status(m_activity) == ActivityStatus::paused) {
            auto waiting = activities.waitWhilePaused(m_activity);
            co_await waiting;
            ensureAlive();
            continue;
        }
        if (remaining <= 0ms)
            co_return true;
        auto sleeping = pause(kCountdownStep);
        co_await sleeping;
        ensureAlive();
        remaining -= kCountdownStep;
    }
}

// Deals with what a failed attempt left at the destination, so the next one does not stumble over
// it. The pool decides and the flags are set back here; they are only switched on, and so hold for
// later attempts too.
QCoro::Task<> TransferBatch::prepareRetry(Item& item)
{
    // What was there before the batch is not a leftover, and no retry may remove it or change how
    // it is treated.
    if (item.destinationExisted)
        co_return;
    enum class Preparation { none, overwrite, merge };
    auto preparing
        = onIoPool([source = m_sourceProvider, target = m_targetProvider, sourcePath = item.item.path(),
                    destPath = item.destPath, isFolder = item.item.isDirectory(),
                    isRealFolder = item.item.isDirectory() && !item.item.isSymlink(), copy = isCopy()] {
              if (!target->exists(destPath))
                  return Preparation::none;
              // Without its source, the destination may be all that is left of a
              // moved item: it stays.
              if (!source->exists(sourcePath))
                  return Preparation::none;
              // A moved folder whose removal stopped part-way is in both places,
              // and what was removed is only at the destination: the rest of the
              // source joins it there, and the destination is never replaced.
              if (isRealFolder && !copy) {
                  try {
                      const FileItem existing = target->stat(destPath);
                      if (existing.isDirectory() && !existing.isSymlink())
                          return Preparation::merge;
                  } catch (...) {
                      qCDebug(lcBatch) << "destination unreadable:" << destPath
                                       << UserFacingError::ofCurrent().description;
                  }
                  // Anything else there meets the next attempt, which refuses it.
                  return Preparation::none;
              }
              // Reached by a copied folder and by a moved link to a folder. The source is still
              // there, so the next attempt may replace the incomplete destination.
              if (isFolder)
                  return Preparation::overwrite;
              try {
                  target->rm(destPath, false);
              } catch (...) {
                  qCDebug(lcBatch) << "not removed before the retry:" << destPath
                                   << UserFacingError::ofCurrent().description;
                  // The next attempt meets it and fails on its own terms.
              }
              return Preparation::none;
          });
    switch (co_await preparing) {
    case Preparation::overwrite: item.overwrite = true; break;
    // destinationExisted stays false, which is how startTransfer recognises this merge as the rest
    // of a move and sets finishesMove.
    case Preparation::merge: item.merge = true; break;
    case Preparation::none: break;
    }
    ensureAlive();
}

// Asks about this one item. Skip sets nothing in m_state, so the next permission failure is asked
// about again.
QCoro::Task<TransferBatch::Next> TransferBatch::afterPermissionFailure(Item& item)
{
    const bool offerAdmin
        = PermissionFailure::canUseAdmin(m_services.admin, *m_sourceProvider, *m_targetProvider);
    auto asking = PermissionFailure::showAdminRetryDialog(*m_services.prompter, item.item, m_operation,
                                                          offerAdmin, m_services.window);
    const PermissionDeniedChoice choice = co_await asking;
    ensureAlive();
    switch (choice) {
    case PermissionDeniedChoice::useAdmin: {
        auto transferring = privilegedTransfer(item);
        co_return co_await transferring;
    }
    case PermissionDeniedChoice::retry: {
        auto preparing = prepareRetry(item);
        co_await preparing;
        // A retry the user asks for starts the count anew, so the item has its full automatic
        // budget again.
        item.attempt = 0;
        co_return Next::retry;
    }
    case PermissionDeniedChoice::skip: break;
    }
    co_return Next::failed;
}

// Needs m_services.admin to be set; the one path here is the useAdmin choice, offered according to
// canUseAdmin. Neither progress function nor cancellation token is passed along, so no figures
// come from the transfer while it runs.
QCoro::Task<TransferBatch::Next> TransferBatch::privilegedTransfer(Item& item)
{
    AdminClient& admin = *m_services.admin;
    // Leftovers of the failed attempt are removed with the same privileges, but only while the
    // source still exists: without it, the destination may hold the last copy.
    if (!item.destinationExisted) {
        auto probing = onIoPool(
            [source = m_sourceProvider, target = m_targetProvider, sourcePath = item.item.path(),
             destPath = item.destPath] { return target->exists(destPath) && source->exists(sourcePath); });
        if (co_await probing) {
            try {
                auto removing = admin.removeItem(item.destPath);
                co_await removing;
            } catch (...) {
                qCDebug(lcBatch) << "not removed before the privileged transfer:" << item.destPath
                                 << UserFacingError::ofCurrent().description;
                // The privileged transfer meets it and says so.
            }
        }
        ensureAlive();
    }
    std::exception_ptr failure;
    try {
        auto transferring = isCopy() ? admin.copyItem(item.item.path(), item.destPath, item.overwrite)
                                     : admin.moveItem(item.item.path(), item.destPath, item.overwrite);
        co_await transferring;
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive();
    if (!failure)
        co_return Next::succeeded;
    // Closing the prompt is taken as the user's answer: the item fails without another dialog.
    if (isDismissedPrompt(failure))
        co_return Next::failed;
    if (PermissionFailure::isPrivacyProtectionDenial(failure)) {
        auto telling = PermissionFailure::showAdminPrivacyDeniedDialog(*m_services.prompter, item.destPath,
                                                                       m_services.window);
        co_await telling;
        ensureAlive();
        co_return Next::failed;
    }
    // Other failures get the general question, where Retry leads back to an ordinary attempt and
    // not straight to another privileged one.
    auto asking = askAfterError(item, failure);
    co_return co_await asking;
}

// Retry clears the leftovers first and resets the count, as after a permission failure. Skip and
// Skip All both give up this item; Abort ends the loop.
QCoro::Task<TransferBatch::Next> TransferBatch::askAfterError(Item& item, std::exception_ptr failure)
{
    auto asking = FileOperationErrorDialog::showError(*m_services.prompter, failure, item.item, m_operation,
                                                      m_services.window);
    const FileOperationErrorDialog::ErrorAction action = co_await asking;
    ensureAlive();
    switch (action) {
    case FileOperationErrorDialog::ErrorAction::retry: {
        auto preparing = prepareRetry(item);
        co_await preparing;
        item.attempt = 0;
        co_return Next::retry;
    }
    // Noted in m_state before it falls through to an ordinary skip; afterFailure reads skipErrors
    // there before it would ask again.
    case FileOperationErrorDialog::ErrorAction::skipAll: m_state.noteErrorSkipAll(); [[fallthrough]];
    case FileOperationErrorDialog::ErrorAction::skip: co_return Next::failed;
    case FileOperationErrorDialog::ErrorAction::abort: break;
    }
    co_return Next::aborted;
}
