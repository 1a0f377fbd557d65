#include "Quillmast/model/activity/ActivityManager.h"

#include "TessalCore/core/Clock.h"

ActivityManager::ActivityManager(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

ActivityManager& ActivityManager::shared()
{
    static auto* manager = new ActivityManager(Clock::system());
    return *manager;
}

QUuid ActivityManager::startActivity(const QString& operation, const QString& source,
                                     const std::optional<QString>& destination, int totalFiles,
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
    m_activities.prepend(item);
    Q_EMIT activitiesChanged();
    return item.id;
}

void ActivityManager::registerCancelHandler(const QUuid& id, std::function<void()> handler)
{
    if (runningActivity(id))
        m_cancelHandlers.insert(id, std::move(handler));
}

void ActivityManager::updateCurrentFile(const QUuid& id, const QString& currentFile)
{
    ActivityItem* item = runningActivity(id);
    if (!item)
        return;
    item->currentFile = currentFile;
    Q_EMIT activitiesChanged();
}

void ActivityManager::updateProgress(const QUuid& id, const QString& currentFile, int processedFiles,
                                     qint64 processedBytes)
{
    ActivityItem* item = runningActivity(id);
    if (!item)
        return;
    item->currentFile = currentFile;
    item->processedFiles = processedFiles;
    item->processedBytes = processedBytes;
    if (item->totalBytes > 0)
        item->progress = double(processedBytes) / double(item->totalBytes);
    else if (item->totalFiles > 0)
        item->progress = double(processedFiles) / double(item->totalFiles);
    Q_EMIT activitiesChanged();
}

void ActivityManager::completeActivity(const QUuid& id)
{
    ActivityItem* item = runningActivity(id);
    if (!item)
        return;
    item->status = ActivityStatus::completed;
    item->progress = 1;
    m_cancelHandlers.remove(id);
    Q_EMIT activitiesChanged();
}

void ActivityManager::cancelActivity(const QUuid& id)
{
    ActivityItem* item = runningActivity(id);
    if (!item)
        return;
    item->status = ActivityStatus::cancelled;
    // Taken out first: the handler may call back into the registry.
    const std::function<void()> handler = m_cancelHandlers.take(id);
    Q_EMIT activitiesChanged();
    if (handler)
        handler();
}

std::optional<ActivityItem> ActivityManager::activity(const QUuid& id) const
{
    for (const ActivityItem& item : m_activities) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

ActivityItem* ActivityManager::runningActivity(const QUuid& id)
{
    for (ActivityItem& item : m_activities) {
        if (item.id == id)
            return item.status == ActivityStatus::running ? &item : nullptr;
    }
    return nullptr;
}
