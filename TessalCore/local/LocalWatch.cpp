/*
 * Offers inotify subscriptions as streams of events about one path. watch() subscribes, files the
 * subscription with its stream's continuation in the registry, and returns the stream. Each
 * delivery passes through coalesce(), which reduces it to at most one event. A watcher ends either
 * from the consumer's side, through the cancel handler and remove(), or from this side, through
 * stop() and stopAll(), which also finish the stream.
 */
#include "TessalCore/local/LocalWatch.h"

#include <QHash>
#include <QList>

#include <mutex>

// Several streams may watch the same path, so each path maps to a list, and the subscription id
// tells its watchers apart. The InotifyWatcher is held by reference and must outlive the registry.
class LocalWatch::Registry
{
public:
    struct Watcher
    {
        InotifyWatcher::SubscriptionId id;
        AsyncStream<FileSystemEvent>::Continuation continuation;
    };

    explicit Registry(InotifyWatcher& watcher)
        : m_watcher(watcher)
    {
    }

    InotifyWatcher& watcher() const { return m_watcher; }

    void add(const QString& path, Watcher watcher)
    {
        std::lock_guard lock(m_mutex);
        m_watchers[path].append(std::move(watcher));
    }

    // Stops one stream's watcher after its consumer let it go.
    void remove(const QString& path, InotifyWatcher::SubscriptionId id)
    {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_watchers.find(path);
            // The path's watchers were already taken out, for instance by stop(), which does the
            // unsubscribing itself.
            if (found == m_watchers.end())
                return;
            found->removeIf([id](const Watcher& watcher) { return watcher.id == id; });
            // An empty list left behind would keep the path in paths().
            if (found->isEmpty())
                m_watchers.erase(found);
        }
        m_watcher.unsubscribe(id);
    }

    void stop(const QString& path)
    {
        QList<Watcher> watchers;
        {
            std::lock_guard lock(m_mutex);
            // Taking the list out under the lock lets the slow part run without it. An unknown
            // path gives an empty list, and nothing happens.
            watchers = m_watchers.take(path);
        }
        stop(watchers);
    }

    void stopAll()
    {
        QHash<QString, QList<Watcher>> all;
        {
            std::lock_guard lock(m_mutex);
            all.swap(m_watchers);
        }
        for (const QList<Watcher>& watchers : std::as_const(all))
            stop(watchers);
    }

    QStringList paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_watchers.keys();
    }

private:
    // Unsubscribed outside the lock: unsubscribe() waits for a delivery
    // under way, and a delivery must never wait for this registry.
    void stop(const QList<Watcher>& watchers)
    {
        for (const Watcher& watcher : watchers) {
            // Unsubscribed before the stream is finished, so no delivery yields into a finished
            // stream.
            m_watcher.unsubscribe(watcher.id);
            watcher.continuation.finish();
        }
    }

    InotifyWatcher& m_watcher;
    mutable std::mutex m_mutex;
    QHash<QString, QList<Watcher>> m_watchers;
};

LocalWatch::LocalWatch(InotifyWatcher& watcher)
    : m_registry(std::make_shared<Registry>(watcher))
{
}

LocalWatch::~LocalWatch()
{
    m_registry->stopAll();
}

AsyncStream<FileSystemEvent> LocalWatch::watch(const QString& path)
{
    // Named members, not a structured binding: clang 14 cannot capture one.
    const auto made = AsyncStream<FileSystemEvent>::make();
    const auto& stream = made.first;
    const auto& continuation = made.second;
    // The callback works only on its own copies of the continuation and path and does not touch
    // the registry or its lock, which stop() relies on.
    const auto id = m_registry->watcher().subscribe(path, [continuation, path](const auto& delivery) {
        if (const auto event = coalesce(delivery, path))
            continuation.yield(*event);
    });
    // An id of 0 stands for a failed subscription: the caller gets a stream that ends without an
    // event, and nothing is registered.
    if (id == 0) {
        continuation.finish();
        return stream;
    }
    m_registry->add(path, {id, continuation});
    // The stream may outlive this object: its end reaches the registry only while it exists.
    continuation.setOnCancel([registry = std::weak_ptr<Registry>(m_registry), path, id] {
        if (const auto alive = registry.lock())
            alive->remove(path, id);
    });
    return stream;
}

void LocalWatch::unwatch(const QString& path)
{
    m_registry->stop(path);
}

void LocalWatch::unwatchAll()
{
    m_registry->stopAll();
}

QStringList LocalWatch::watchedPaths() const
{
    return m_registry->paths();
}

// The flags are gathered over the whole delivery and ranked afterwards, so the order of events
// does not matter: deleted wins over renamed, renamed over written, written over attributes. A
// created child together with a change of the folder's own attributes gives one modified event.
std::optional<FileSystemEvent> LocalWatch::coalesce(const InotifyWatcher::Delivery& delivery,
                                                    const QString& path)
{
    bool deleted = false;
    bool renamed = false;
    // After a rescan the single events may not tell everything, so the path counts as written even
    // with an empty list.
    bool written = delivery.rescan;
    bool attributes = false;
    for (const FileSystemEvent& event : delivery.events) {
        const bool aboutItself = event.from == path;
        switch (event.kind) {
        // A deleted child is a change of the watched folder, not its end.
        case FileSystemEvent::Kind::deleted: (aboutItself ? deleted : written) = true; break;
        // Only an event with both from and to equal to path counts as the item's own rename. A
        // child renamed from "a" to "b" makes the folder written.
        case FileSystemEvent::Kind::renamed:
            (aboutItself && event.to == path ? renamed : written) = true;
            break;
        case FileSystemEvent::Kind::created: written = true; break;
        // Changed content of a child does not count, as the folder's list of entries stays the
        // same.
        case FileSystemEvent::Kind::modified: written = written || aboutItself; break;
        case FileSystemEvent::Kind::attributesChanged: attributes = attributes || aboutItself; break;
        }
    }
    if (deleted)
        return FileSystemEvent::deleted(path);
    if (renamed)
        return FileSystemEvent::renamed(path, path);
    if (written)
        return FileSystemEvent::modified(path);
    if (attributes)
        return FileSystemEvent::attributesChanged(path);
    return std::nullopt;
}
