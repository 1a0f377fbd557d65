/*
 * Carries one copy or move batch from its request to its undo entry. runPhases goes through
 * refusals, confirmation, sizing, the queue slot and the item loop in that order, and complete
 * then gives back the slot, settles an interrupted item and reports the outcome. The panes or the
 * owner may be destroyed while a step is suspended, so ensureAlive is called after waits and
 * throws Abandoned, which run turns into cleanup and an empty result. Blocking provider work is
 * sent to the I/O pool, with copies of what it needs.
 */
#include "Quillmast/model/batch/TransferBatch.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/alerts/FileOperationConfirmationDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/BatchGuards.h"
#include "Quillmast/model/batch/BatchLog.h"
#include "Quillmast/model/batch/SourceOverlap.h"
#include "Quillmast/model/batch/TransferHolds.h"
#include "Quillmast/model/clipboard/PasteAndDrop.h"
#include "Quillmast/model/feedback/OperationProgressView.h"
#include "Quillmast/model/feedback/OperationSounds.h"
#include "Quillmast/model/feedback/ProgressPresenter.h"
#include "Quillmast/model/feedback/ProgressPublisher.h"
#include "Quillmast/model/pane/PaneManager.h"
#include "Quillmast/model/transfer/CancellationBox.h"
#include "Quillmast/model/transfer/FolderMerge.h"
#include "Quillmast/model/transfer/TotalSizeMeasurement.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/transfer/TransferQueue.h"
#include "Quillmast/model/undo/TransferUndoRecord.h"
#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/Clock.h"

#include <QCoreApplication>

namespace {

// None when the status cannot be read, which estimateStreamsData treats like two different
// volumes.
std::optional<dev_t> deviceOf(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::itemStatus(path);
    return status ? std::optional(status->device) : std::nullopt;
}

// Runs work on the GUI thread, whichever thread asks.
template <typename Work> void onGuiThread(Work work)
{
    // Queued even when the caller is already on the GUI thread, so work runs only after the caller
    // returns and must not hold references to its locals.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

// Both providers are taken here, so a pane that switches to another one during the batch does not
// change where it reads and writes. The members built from the services dereference them at once,
// so those pointers must be set.
TransferBatch::TransferBatch(FileOperationType operation, PaneManager& source, PaneManager& target,
                             WindowContext services, QObject* owner, StatusLine statusLine)
    : m_operation(operation)
    , m_sourcePane(&source)
    , m_targetPane(&target)
    , m_sourceProvider(source.provider())
    , m_targetProvider(target.provider())
    , m_services(std::move(services))
    , m_owner(owner)
    , m_statusLine(std::move(statusLine))
    , m_settings(*m_services.defaults)
    , m_conflicts(*m_services.prompter, *m_services.defaults, m_services.window)
    , m_merge(std::make_unique<FolderMerge>(*m_services.transfer, *m_services.prompter, *m_services.defaults,
                                            m_services.window))
{
}

// Defined here because destroying the owned FolderMerge needs its complete type.
TransferBatch::~TransferBatch() = default;

// To be called after a co_await and before the panes are touched again, as either may have been
// destroyed meanwhile. The exception unwinds to run, so callers must not swallow it.
void TransferBatch::ensureAlive() const
{
    if (!m_owner || !m_sourcePane || !m_targetPane)
        throw Abandoned{};
}

// A cancel can arrive through the progress view, the box or the activity. Each is tested for
// presence first, because they come into being at different phases.
bool TransferBatch::cancelSignalled() const
{
    return (m_view && m_view->isCancelled()) || (m_box && m_box->isCancelled())
        || (!m_activity.isNull() && m_services.activities->isCancelled(m_activity));
}

QCoro::Task<BatchResult> TransferBatch::run(BatchRequest request)
{
    try {
        auto running = runPhases(std::move(request));
        co_return co_await running;
    } catch (const Abandoned&) {
        // A slot that is not given back would keep later batches waiting.
        if (m_holdsSlot)
            m_services.queue->release();
        if (m_view)
            m_view->dismiss();
        if (!m_activity.isNull())
            m_services.activities->cancelActivity(m_activity);
        m_holds.clear();
        co_return BatchResult{};
    }
}

QList<FileItem> TransferBatch::itemsOf(const BatchRequest& request) const
{
    QList<FileItem> items = request.items ? *request.items : m_sourcePane->selectedItems();
    if (items.isEmpty()) {
        if (const std::optional<FileItem> cursor = m_sourcePane->cursorItem())
            items.append(*cursor);
    }
    // These rows belong to the listing and are nothing to carry. Dropping them can empty the list,
    // which ends the batch in runPhases.
    items.removeIf(
        [](const FileItem& item) { return item.isParentDirectoryEntry() || item.isGroupHeader(); });
    return items;
}

QCoro::Task<QList<FileItem>> TransferBatch::leaveOutThoseInsideThemselves(QList<FileItem> items)
{
    // The check may block on either file system, so it runs off the GUI thread on copies. The
    // answers come back by index, one for each item in the same order.
    auto finding
        = onIoPool([source = m_sourceProvider, target = m_targetProvider, items, folder = m_destFolder] {
              QList<bool> inside;
              for (const FileItem& item : items)
                  inside.append(liesInsideItself(*source, item, *target, folder));
              return inside;
          });
    const QList<bool> inside = co_await finding;
    QList<FileItem> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!inside.at(i))
            kept.append(items.at(i));
        else if (m_statusLine)
            m_statusLine(PasteAndDrop::insideItselfMessage(items.at(i).name()));
    }
    co_return kept;
}

// The early returns before the view is shown leave nothing to close. From then on each ending must
// dismiss the view, and once the activity is registered it must be ended too.
QCoro::Task<BatchResult> TransferBatch::runPhases(BatchRequest request)
{
    // Read-only refusal: a move changes its source too.
    if (!isCopy()) {
        auto refusing = BatchGuards::refuseIfReadOnly(*m_services.prompter, m_sourcePane->location(),
                                                      m_services.window);
        if (co_await refusing)
            co_return BatchResult{};
        ensureAlive();
    }
    auto refusing
        = BatchGuards::refuseIfReadOnly(*m_services.prompter, m_targetPane->location(), m_services.window);
    if (co_await refusing)
        co_return BatchResult{};
    ensureAlive();
    // Has to be settled before the overlap check, the confirmation and the holds, which all use
    // the member.
    if (request.sourceProvider)
        m_sourceProvider = request.sourceProvider;
    if (!m_sourceProvider || !m_targetProvider)
        co_return BatchResult{};
    // Read once, so a user who opens another folder in the target pane does not redirect a running
    // batch.
    m_destFolder = request.destinationDirectory.value_or(m_targetPane->currentPath());
    auto sorting = leaveOutThoseInsideThemselves(itemsOf(request));
    const QList<FileItem> items = co_await sorting;
    ensureAlive();
    if (items.isEmpty())
        co_return BatchResult{};
    m_itemCount = int(items.size());
    m_newNames = request.newNames;
    m_recordsUndo = request.recordsUndo;

    if (request.confirm) {
        auto confirming = confirm(items);
        if (!co_await confirming)
            co_return BatchResult{};
        ensureAlive();
    }

    holdProviders();
    // Preflight.
    const qint64 limit = m_settings.defaultLimit(*m_sourceProvider, *m_targetProvider);
    m_view = m_services.progress->show(m_operation, isCopy() ? 0 : m_itemCount, limit, m_services.window);
    m_box = std::make_shared<CancellationBox>();
    // The weak pointer lets the view's handler outlive the batch: a late press on cancel then
    // finds no box and does nothing.
    m_view->setOnCancel([box = std::weak_ptr(m_box)] {
        if (const auto held = box.lock())
            held->cancel();
    });
    if (!isCopy()) {
        // Only the first item's path is examined, and its answer stands for the whole batch.
        auto estimating = estimateStreamsData(items.first().path());
        m_streamsData = co_await estimating;
        ensureAlive();
    }

    if (m_streamsData) {
        auto measuring = measure(items);
        if (!co_await measuring) {
            m_view->dismiss();
            co_return BatchResult{};
        }
    } else {
        // A mere rename needs no walk of the folders: the listed sizes are summed and each item
        // counts as one file.
        for (const FileItem& item : items)
            m_totalBytes += item.size();
        m_totalFiles = m_itemCount;
    }

    registerActivity(items);
    // Only a batch that streams data takes a slot; renames go ahead without queueing.
    if (m_streamsData) {
        auto waiting = waitForSlot();
        if (!co_await waiting)
            co_return BatchResult{};
    }

    for (const FileItem& item : items)
        m_sources.append(item.path());
    LoopEnd end = LoopEnd::finished;
    for (const FileItem& item : items) {
        std::optional<LoopEnd> stop;
        std::exception_ptr unexpected;
        try {
            auto handling = runItem(item);
            stop = co_await handling;
        } catch (const Abandoned&) {
            // Passed on to run, since the general handler below would count the loss of a pane as
            // a failed item and carry on.
            throw;
        } catch (...) {
            unexpected = std::current_exception();
        }
        ensureAlive();
        if (unexpected) {
            // A failure outside the transfer itself (a name, a size): the
            // item is not done, the batch goes on.
            ++m_failedItems;
            if (m_current)
                finishItem(*m_current);
        }
        if (stop) {
            end = *stop;
            break;
        }
        // Reached only when the batch goes on. After a break the item stays in hand, and that is
        // how complete finds what it has to settle.
        m_current.reset();
    }
    auto completing = complete(end);
    co_return co_await completing;
}

// Held until m_holds is cleared at the end, so a pane that leaves a provider does not cut it off
// under the batch. Holds passed in with the services take precedence over the shared ones.
void TransferBatch::holdProviders()
{
    TransferHolds& holds = m_services.holds ? *m_services.holds : TransferHolds::shared();
    m_holds.push_back(holds.hold(m_sourceProvider));
    m_holds.push_back(holds.hold(m_targetProvider));
}

// True means go on, which is also the result when the stored setting for this kind of operation
// turns the question off.
QCoro::Task<bool> TransferBatch::confirm(QList<FileItem> items)
{
    const QString key = isCopy() ? confirmCopyKey : confirmMoveKey;
    if (!BatchGuards::shouldConfirmOperation(*m_services.defaults, key))
        co_return true;
    const ProviderRef source = m_sourceProvider;
    const TessalProvider& instance = *source;
    auto asking = FileOperationConfirmationDialog::showConfirmation(
        *m_services.prompter, *m_services.folderSizes, m_operation, items, m_destFolder, false,
        TransferDecisions::isLocalProvider(instance), m_services.window);
    co_return co_await asking;
}

// True when bytes have to travel. Two local paths are compared by device, so a move between two
// folders of one disk gives false and one to another disk gives true. An unreadable device counts
// as different, and one local side with one remote side always streams.
QCoro::Task<bool> TransferBatch::estimateStreamsData(QString firstPath)
{
    // A move within one volume or one server connection only renames.
    auto estimating
        = onIoPool([source = m_sourceProvider, target = m_targetProvider, firstPath, folder = m_destFolder] {
              const std::optional<QString> from = TransferDecisions::localPathOf(*source, firstPath);
              const std::optional<QString> into = TransferDecisions::localPathOf(*target, folder);
              if (from && into) {
                  const std::optional<dev_t> fromDevice = deviceOf(*from);
                  const std::optional<dev_t> intoDevice = deviceOf(*into);
                  return !fromDevice || !intoDevice || *fromDevice != *intoDevice;
              }
              if (from || into)
                  return true;
              return !TransferDecisions::isSameStorageBackend(*source, *target);
          });
    co_return co_await estimating;
}

// Walks the items for their sizes and fills the totals that the progress figures use. Returns
// false when the view was cancelled, and the caller then dismisses it.
QCoro::Task<bool> TransferBatch::measure(QList<FileItem> items)
{
    const QString title = isCopy() ? QStringLiteral("Calculating copy size\u2026")
                                   : QStringLiteral("Calculating move size\u2026");
    m_view->setPreflightStatus(title);
    // Called from the walk's threads: only the box is safe to read there.
    auto isCancelled = [box = std::weak_ptr(m_box)] {
        const auto held = box.lock();
        // An expired box means the batch is gone, so the walk is told to stop.
        return !held || held->isCancelled();
    };
    // Called away from the GUI thread, so the text is set through a queued call, and the view is
    // locked only there, where it may already have gone.
    auto onProgress = [view = std::weak_ptr(m_view), title](const SizeTotals& totals) {
        onGuiThread([view, title, totals] {
            if (const auto shown = view.lock())
                shown->setPreflightStatus(title + QLatin1Char(' ') + QString::number(totals.files)
                                          + QStringLiteral(" files, ") + formatByteCount(totals.bytes));
        });
    };
    TotalSizeMeasurement measurement(m_sourceProvider, isCancelled, onProgress);
    auto measuring = measurement.measure(items, m_box);
    m_sizes = co_await measuring;
    ensureAlive();
    if (m_view->isCancelled())
        co_return false;
    m_totalBytes = m_sizes.total.bytes;
    m_totalFiles = m_sizes.total.files;
    // A move of empty folders still counts its items.
    if (!isCopy())
        m_totalFiles = std::max<qint64>(m_totalFiles, m_itemCount);
    co_return true;
}

void TransferBatch::registerActivity(const QList<FileItem>& items)
{
    m_view->setItemCount(m_itemCount, int(m_totalFiles), m_operation);
    const QString source
        = items.size() == 1 ? items.first().name() : QString::number(items.size()) + QStringLiteral(" items");
    ActivityManager& activities = *m_services.activities;
    // Both counts of the log count files, a move's as a copy's.
    m_activity
        = activities.startActivity(titleWord(m_operation), source, m_destFolder, m_totalFiles, m_totalBytes);
    // The handlers hold both weakly, so one that outlives the batch does nothing. The box is what
    // controls the work; the view only shows the state.
    const auto box = std::weak_ptr(m_box);
    const auto view = std::weak_ptr(m_view);
    activities.registerPauseHandler(
        m_activity,
        [box, view] {
            if (const auto held = box.lock())
                held->pause();
            if (const auto shown = view.lock())
                shown->setPaused(true);
        },
        [box, view] {
            if (const auto held = box.lock())
                held->resume();
            if (const auto shown = view.lock())
                shown->setPaused(false);
        });
    m_view->setActivityID(m_activity);
    activities.registerCancelHandler(m_activity, [box, view] {
        if (const auto held = box.lock())
            held->cancel();
        if (const auto shown = view.lock())
            shown->markCancelled();
    });
    // Comes after startActivity, because the publisher's callback copies the activity's id.
    startPublishing();
}

void TransferBatch::startPublishing()
{
    const Clock& clock = m_services.clock ? *m_services.clock : Clock::system();
    // Shared with the callback, which reads it at each report, so totals changed later show up
    // without a new publisher.
    m_shownTotals = std::make_shared<SizeTotals>(SizeTotals{m_totalBytes, m_totalFiles});
    m_publisher = ProgressPublisher::create(
        clock,
        [view = std::weak_ptr(m_view), activities = QPointer<ActivityManager>(m_services.activities),
         id = m_activity, totals = m_shownTotals](const ProgressPublisher::Report& report) {
            if (const auto shown = view.lock())
                shown->updateProgress(report.currentFile, report.bytes, totals->bytes, int(report.files),
                                      int(totals->files));
            if (activities)
                activities->updateProgress(id, report.currentFile, report.files, report.bytes);
        });
}

// False means cancelled while waiting. The view and the activity are then closed here, because
// runPhases returns without going through complete.
QCoro::Task<bool> TransferBatch::waitForSlot()
{
    ActivityManager& activities = *m_services.activities;
    const QUuid id = m_activity;
    const auto view = std::weak_ptr(m_view);
    auto acquiring
        = m_services.queue->acquire([this] { return cancelSignalled(); },
                                    [&activities, id, view] {
                                        activities.markQueued(id);
                                        if (const auto shown = view.lock())
                                            shown->setPreflightStatus(QStringLiteral(
                                                "Queued \u2014 waiting for other transfers to finish\u2026"));
                                    });
    const bool acquired = co_await acquiring;
    // Set before ensureAlive can throw, or run would not know that there is a slot to release.
    if (acquired)
        m_holdsSlot = true;
    ensureAlive();
    activities.markDequeued(id);
    if (!acquired) {
        m_view->markCancelled();
        m_view->dismiss();
        activities.cancelActivity(id);
        co_return false;
    }
    m_view->setItemCount(m_itemCount, int(m_totalFiles), m_operation);
    co_return true;
}

void TransferBatch::recordTally(const Item& item)
{
    // Done ahead of the copy's early return, since a copy and a move can both have put replaced
    // items in the Trash.
    for (const TrashedItem& setAside : item.tally.trashed)
        m_trashed.append({setAside.original, setAside.trashPath});
    if (isCopy()) {
        // The part after destPath is carried over to the source: with item /src/a and destPath
        // /dst/a, a created /dst/a/x/1.txt leaves /x/1.txt and is paired with /src/a/x/1.txt.
        for (const QString& created : item.tally.created) {
            m_created.append(created);
            // The merge mirrors the source folder below the destination.
            m_copies.append({item.item.path() + created.mid(item.destPath.size()), created, false});
        }
        return;
    }
    // The two lists must grow together, as pushUndo pairs them by index.
    for (const TransferMergeTally::Move& moved : item.tally.moved) {
        m_movedSources.append(moved.source);
        m_movedDestinations.append(moved.dest);
    }
    m_movedFolders += item.movedFolders;
}

QCoro::Task<> TransferBatch::settleInterruptedItem(Item& item, LoopEnd end)
{
    // What a merge or a move did before it stopped is done, and undoable.
    recordTally(item);
    // Removal is limited to what a cancelled copy wrote where nothing stood before. A move is left
    // alone because its destination may hold the only remaining data, and a merged folder because
    // it holds items from before the batch. An item with something set aside is left to
    // putBackReplaced.
    const bool removeOwn = isCopy() && end == LoopEnd::cancelled && item.started && !item.destinationExisted
        && !item.merge && !item.setAside;
    if (removeOwn) {
        auto removing = onIoPool([target = m_targetProvider, path = item.destPath] {
            try {
                if (target->exists(path))
                    target->rm(path, true);
            } catch (...) {
                qCDebug(lcBatch) << "left after the cancel:" << path
                                 << UserFacingError::ofCurrent().description;
                // What cannot be removed stays; the batch has ended anyway.
            }
        });
        co_await removing;
    }
    auto puttingBack = putBackReplaced(item);
    co_await puttingBack;
}

QCoro::Task<BatchResult> TransferBatch::complete(LoopEnd end)
{
    // The slot first: a batch waiting in the queue may start meanwhile.
    if (m_holdsSlot) {
        m_services.queue->release();
        // Cleared so that run does not release the slot a second time if Abandoned is thrown
        // further on.
        m_holdsSlot = false;
    }
    // Still set only when the loop was left early; it is the item that was under way.
    if (m_current && end != LoopEnd::finished) {
        auto settling = settleInterruptedItem(*m_current, end);
        co_await settling;
    }
    // The last figures shown are the batch's full count.
    m_publisher->flush();
    m_view->dismiss();
    ActivityManager& activities = *m_services.activities;
    // Cancelling is tested first, so a cancelled batch that also had failures is shown as
    // cancelled. The second test catches a cancel that came too late to stop the loop.
    if (end == LoopEnd::cancelled || cancelSignalled()) {
        activities.cancelActivity(m_activity);
    } else if (end == LoopEnd::aborted) {
        activities.failActivity(m_activity, QStringLiteral("Stopped after an item failed"));
    } else if (m_failedItems > 0) {
        activities.failActivity(m_activity,
                                m_failedItems == 1
                                    ? QStringLiteral("1 item failed")
                                    : QString::number(m_failedItems) + QStringLiteral(" items failed"));
    } else {
        activities.completeActivity(m_activity);
    }
    // Done for cancelled and aborted batches too, so what they had finished can still be undone.
    if (m_recordsUndo)
        pushUndo();
    // A plain test in place of ensureAlive: the work is done by now, and throwing would lose the
    // result.
    if (m_owner && m_sourcePane && m_targetPane) {
        auto refreshing = refreshPanes();
        co_await refreshing;
    }
    // A cancelled batch ends with the sound too.
    if (m_owner && m_services.sounds)
        m_services.sounds->play(OperationSounds::Event::operationComplete);
    // Last: a pane that left a provider meanwhile disconnects it now.
    m_holds.clear();
    co_return BatchResult{isCopy() ? m_created : m_movedDestinations, m_state.silentSkipSummary()};
}

void TransferBatch::pushUndo()
{
    // Undo and redo act on the local disk, so only batches between local
    // folders are recorded: a server's path may name another local item.
    if (!TransferDecisions::isLocalProvider(*m_sourceProvider)
        || !TransferDecisions::isLocalProvider(*m_targetProvider))
        return;
    // The trashed items go in for both kinds of operation, as either may have replaced something;
    // the branches below fill in the rest.
    TransferUndoRecord record{m_operation, m_itemCount, {}, m_destFolder, {}, {}, {}, m_trashed};
    if (isCopy()) {
        record.sources = m_sources;
        record.created = m_created;
        record.copies = m_copies;
    } else {
        for (qsizetype i = 0; i < m_movedSources.size(); ++i)
            record.moved.append({m_movedSources.at(i), m_movedDestinations.at(i)});
        record.movedFolders = m_movedFolders;
    }
    record.registerOn(*m_services.undo);
}

// A copy leaves its source unchanged, so only a move refreshes that pane, and a pane that is both
// source and target is refreshed once.
QCoro::Task<> TransferBatch::refreshPanes()
{
    // A local guarded pointer, because the first refresh suspends and the target pane, or the
    // batch itself, may be gone afterwards.
    QPointer<PaneManager> target = m_targetPane;
    if (!isCopy() && m_sourcePane != m_targetPane) {
        auto refreshingSource = m_sourcePane->refresh();
        co_await refreshingSource;
    }
    if (target) {
        auto refreshingTarget = target->refresh();
        co_await refreshingTarget;
    }
}
