/*
 * Holds the list of activities and moves them through their states. Work calls startActivity for
 * an id, reports through the mark and update methods, and finishes through completeActivity,
 * failActivity or cancelActivity; these look the id up with activeActivity and do nothing once the
 * activity has ended. Finishing passes through end, which drops the handlers and records the item
 * in the history if there is one. Changes are followed by announce, whose signal also wakes
 * waitWhilePaused, so a new method that changes a status must call it too.
 */
#include "Quillmast/model/activity/ActivityManager.h"

#include "Quillmast/model/activity/OperationHistoryManager.h"
#include "TessalCore/runtime/Clock.h"
#include "TessalCore/runtime/NotificationCenter.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QSet>

ActivityManager::ActivityManager(Clock& clock, QObject* parent)
    : ActivityManager(clock, nullptr, nullptr, parent)
{
}

ActivityManager::ActivityManager(Clock& clock, OperationHistoryManager* history,
                                 NotificationCenter* notifications, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_history(history)
    , m_notifications(notifications)
{
}

ActivityManager& ActivityManager::shared()
{
    static auto* manager = new ActivityManager(Clock::system(), &OperationHistoryManager::shared(),
                                               &NotificationCenter::defaultCenter());
    return *manager;
}

QUuid ActivityManager::startActivity(const QString& operation, const QString& source,
                                     const std::optional<QString>& destination, qint64 totalFiles,
                                     qint64 totalBytes)
{
    ActivityItem item;
    item.id = QUuid::createUuid();
    item.operation = operation;
    item.source = source;
    item.destination = destination;
    item.totalFiles = totalFiles;
    item.totalBytes = totalBytes;
    item.startTime = m_clock.wallNow();
    // Newest first, an order trimEnded uses to decide which ended items stay.
    m_activities.prepend(item);
    announce();
    return item.id;
}

void ActivityManager::registerCancelHandler(const QUuid& id, std::function<void()> handler)
{
    // For an unknown or ended id the handler is discarded, as no later cancel could reach it.
    if (activeActivity(id))
        m_cancelHandlers.insert(id, std::move(handler));
}

void ActivityManager::registerPauseHandler(const QUuid& id, std::function<void()> pause,
                                           std::function<void()> resume)
{
    if (activeActivity(id))
        m_pauseHandlers.insert(id, {std::move(pause), std::move(resume)});
}

bool ActivityManager::isCancelled(const QUuid& id) const
{
    const ActivityItem* item = find(id);
    return item && item->status == ActivityStatus::cancelled;
}

ActivityStatus ActivityManager::status(const QUuid& id) const
{
    const ActivityItem* item = find(id);
    // An id no longer in the list counts as completed, which also lets waitWhilePaused finish
    // after an item was removed.
    return item ? item->status : ActivityStatus::completed;
}

void ActivityManager::markQueued(const QUuid& id)
{
    ActivityItem* item = activeActivity(id);
    // A paused activity is left as it is, so waiting for a turn does not undo a pause.
    if (!item || item->status != ActivityStatus::running)
        return;
    item->status = ActivityStatus::queued;
    item->currentFile = waitingText;
    announce();
}

void ActivityManager::markDequeued(const QUuid& id)
{
    ActivityItem* item = activeActivity(id);
    if (!item || item->status != ActivityStatus::queued)
        return;
    item->status = ActivityStatus::running;
    item->currentFile.clear();
    announce();
}

QCoro::Task<> ActivityManager::waitWhilePaused(QUuid id)
{
    // Every change of status is announced, so the wait needs no polling.
    QPointer<ActivityManager> self(this);
    // The signal tells of changes to other activities too, so the status is read again after each
    // one; self is tested first, since the manager may have been destroyed meanwhile.
    while (self && self->status(id) == ActivityStatus::paused)
        co_await qCoro(self.data(), &ActivityManager::activitiesChanged);
}

void ActivityManager::updateTotals(const QUuid& id, qint64 totalFiles, qint64 totalBytes)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->totalFiles = totalFiles;
    item->totalBytes = totalBytes;
    announce();
}

void ActivityManager::updateCurrentFile(const QUuid& id, const QString& currentFile)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->currentFile = currentFile;
    announce();
}

void ActivityManager::updateProgress(const QUuid& id, const QString& currentFile, qint64 processedFiles,
                                     qint64 processedBytes)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->currentFile = currentFile;
    item->processedFiles = processedFiles;
    item->processedBytes = processedBytes;
    // Bytes win over files: 50 of 200 bytes give 0.25 even when 3 of 4 files are done. With both
    // totals 0 the old value stays, which avoids a division by zero.
    if (item->totalBytes > 0)
        item->progress = double(processedBytes) / double(item->totalBytes);
    else if (item->totalFiles > 0)
        item->progress = double(processedFiles) / double(item->totalFiles);
    announce();
}

void ActivityManager::pauseActivity(const QUuid& id)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->status = ActivityStatus::paused;
    // Copied before announce, because a listener may end the activity and so remove its handlers.
    // An activity without handlers gives an empty function, which is skipped.
    const auto pause = m_pauseHandlers.value(id).first;
    announce();
    if (pause)
        pause();
}

void ActivityManager::resumeActivity(const QUuid& id)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->status = ActivityStatus::running;
    const auto resume = m_pauseHandlers.value(id).second;
    announce();
    if (resume)
        resume();
}

void ActivityManager::completeActivity(const QUuid& id)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    // Set before end, so the history receives the finished value.
    item->progress = 1;
    end(*item, ActivityStatus::completed);
    trimEnded();
    announce();
}

void ActivityManager::failActivity(const QUuid& id, const QString& error)
{
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    item->error = error;
    end(*item, ActivityStatus::failed);
    announce();
}

void ActivityManager::cancelActivity(const QUuid& id)
{
    if (!activeActivity(id))
        return;
    m_pauseHandlers.remove(id);
    // Taken out first and run before the status changes, so the work stops
    // before anyone reads it as cancelled; the handler may call back here.
    const std::function<void()> handler = m_cancelHandlers.take(id);
    if (handler)
        handler();
    // Looked up again: the handler may have ended the activity or changed the list, which could
    // leave an earlier pointer dangling.
    ActivityItem* item = activeActivity(id);
    if (!item)
        return;
    end(*item, ActivityStatus::cancelled);
    announce();
}

bool ActivityManager::hasActiveOperations() const
{
    return activeCount() > 0;
}

qint64 ActivityManager::activeCount() const
{
    return std::count_if(m_activities.begin(), m_activities.end(),
                         [](const ActivityItem& item) { return item.isActive(); });
}

void ActivityManager::clearCompleted()
{
    m_activities.removeIf([](const ActivityItem& item) { return !item.isActive(); });
    announce();
}

void ActivityManager::reorder(int sourceIndex, int destinationIndex)
{
    const int count = int(m_activities.size());
    if (sourceIndex < 0 || sourceIndex >= count)
        return;
    // destinationIndex counts positions before the removal. In A B C D, moving 0 to 3 gives target
    // 2, and inserting there into B C D yields B C A D.
    const int target = sourceIndex < destinationIndex ? destinationIndex - 1 : destinationIndex;
    if (target < 0 || target > count)
        return;
    const ActivityItem item = m_activities.takeAt(sourceIndex);
    // Moving 0 to 5 in a list of 4 gives target 4, beyond the 3 items left, so the clamp puts the
    // item last.
    m_activities.insert(std::min(target, int(m_activities.size())), item);
    announce();
}

std::optional<ActivityItem> ActivityManager::activity(const QUuid& id) const
{
    const ActivityItem* item = find(id);
    return item ? std::optional<ActivityItem>(*item) : std::nullopt;
}

// Null for an ended activity as well as an unknown one, which keeps late reports from altering
// ended items. The pointer is good until the list is next changed.
ActivityItem* ActivityManager::activeActivity(const QUuid& id)
{
    for (ActivityItem& item : m_activities) {
        if (item.id == id)
            return item.isActive() ? &item : nullptr;
    }
    return nullptr;
}

const ActivityItem* ActivityManager::find(const QUuid& id) const
{
    for (const ActivityItem& item : m_activities) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void ActivityManager::end(ActivityItem& item, ActivityStatus status)
{
    m_pauseHandlers.remove(item.id);
    m_cancelHandlers.remove(item.id);
    item.status = status;
    // Comes after the status is set, so the record carries the final one.
    if (m_history)
        m_history->record(item);
}

void ActivityManager::trimEnded()
{
    QSet<QUuid> dropped;
    int kept = 0;
    // The first maxCompletedActivities ended items in list order stay, failed and cancelled ones
    // among them; active items are neither counted nor dropped.
    for (const ActivityItem& item : std::as_const(m_activities)) {
        if (item.isActive())
            continue;
        if (kept < maxCompletedActivities)
            ++kept;
        else
            dropped.insert(item.id);
    }
    if (!dropped.isEmpty())
        m_activities.removeIf([&dropped](const ActivityItem& item) { return dropped.contains(item.id); });
}

void ActivityManager::announce()
{
    Q_EMIT activitiesChanged();
    if (m_notifications)
        m_notifications->post(didChangeNotification);
}

void ActivityManager::requestWindow()
{
    Q_EMIT windowRequested();
}
