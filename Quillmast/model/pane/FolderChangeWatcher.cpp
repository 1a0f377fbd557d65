#include "Quillmast/model/pane/FolderChangeWatcher.h"

#include "Quillmast/model/pane/CanonicalPath.h"

#include <utility>

namespace {

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool isEntryOf(const QString& path, const QString& folderKey)
{
    return parentOf(path.toLower()) == folderKey;
}

bool isFolderItself(const QString& path, const QString& folderKey)
{
    return path.toLower() == folderKey;
}

bool isRelevantEvent(const FileSystemEvent& event, const QString& folderKey)
{
    using Kind = FileSystemEvent::Kind;
    // A rename names both ends: an entry that left the folder counts as
    // much as one that arrived.
    if (isEntryOf(event.from, folderKey) || (event.kind == Kind::renamed && isEntryOf(event.to, folderKey)))
        return true;
    // The folder's own attributes say nothing about its entries.
    return isFolderItself(event.from, folderKey)
        && (event.kind == Kind::deleted || event.kind == Kind::renamed);
}

}  // namespace

std::unique_ptr<FolderChangeWatcher> FolderChangeWatcher::create(const QString& path, OnChange onChange,
                                                                 InotifyWatcher& watcher)
{
    // Subscribed under the real path, events name entries under it, so they
    // compare with the key however the pane spelled the folder.
    const QString real = canonicalPath(path);
    std::unique_ptr<FolderChangeWatcher> folderWatcher(
        new FolderChangeWatcher(watcher, real.toLower(), std::move(onChange)));
    FolderChangeWatcher* self = folderWatcher.get();
    self->m_subscription = watcher.subscribe(
        real, [self](const InotifyWatcher::Delivery& delivery) { self->handle(delivery); });
    if (self->m_subscription == 0)
        return nullptr;
    return folderWatcher;
}

FolderChangeWatcher::FolderChangeWatcher(InotifyWatcher& watcher, QString folderKey, OnChange onChange)
    : m_watcher(watcher)
    , m_folderKey(std::move(folderKey))
    , m_onChange(std::move(onChange))
{
}

FolderChangeWatcher::~FolderChangeWatcher()
{
    stop();
}

void FolderChangeWatcher::stop()
{
    InotifyWatcher::SubscriptionId subscription = 0;
    {
        std::lock_guard lock(m_mutex);
        subscription = std::exchange(m_subscription, 0);
    }
    // Outside the lock: unsubscribing waits for a delivery under way.
    if (subscription != 0)
        m_watcher.unsubscribe(subscription);
}

bool FolderChangeWatcher::isRelevant(const InotifyWatcher::Delivery& delivery, const QString& folderKey)
{
    if (delivery.rescan)
        return true;
    for (const FileSystemEvent& event : delivery.events) {
        if (isRelevantEvent(event, folderKey))
            return true;
    }
    return false;
}

void FolderChangeWatcher::handle(const InotifyWatcher::Delivery& delivery) const
{
    if (isRelevant(delivery, m_folderKey))
        m_onChange();
}
