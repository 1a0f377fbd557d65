#pragma once

#include "TessalCore/core/FileSystemEvent.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One inotify instance shared by the whole process (the per-user limit on
// instances is small), with a registry that counts the subscribers of each
// kernel watch: two subscriptions of one path, or of two paths of the same
// item, share one watch, which goes when its last subscriber goes.
//
// Each subscriber of a path gets, on the watcher's own thread and in order,
// one Delivery per read of the descriptor that had events for its watch
// (events mapped as InotifyEventTable says). When the kernel's queue
// overflowed, every subscriber gets a Delivery with rescan set: events were
// lost and whoever shows the item should read it again.
class InotifyWatcher
{
public:
    struct Delivery
    {
        QList<FileSystemEvent> events;
        bool rescan = false;
    };
    using Handler = std::function<void(const Delivery& delivery)>;
    using SubscriptionId = quint64;

    // The process-wide watcher.
    static InotifyWatcher& shared();

    // A watcher with its own inotify instance and thread (tests).
    InotifyWatcher();
    ~InotifyWatcher();
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    // Watches path (following a symbolic link) and calls handler with its
    // deliveries. Returns 0 when the path cannot be watched (missing,
    // unreadable, or the watch limit reached).
    SubscriptionId subscribe(const QString& path, Handler handler);
    // Ends a subscription; once it returns the handler is not running and
    // will not be called again (unless called from the handler itself,
    // which then just returns). Unknown ids are ignored.
    void unsubscribe(SubscriptionId id);

    // The kernel watches in use (for tests of the counted registry).
    int watchCount() const;

private:
    struct Subscriber
    {
        SubscriptionId id;
        QString path;
        std::shared_ptr<Handler> handler;
    };
    struct Dispatch;

    bool start();
    void readLoop();
    void dispatch(const char* data, qsizetype size);
    void forgetWatch(int wd);

    mutable std::mutex m_mutex;
    // Held while handlers run, so unsubscribe() can wait for a running one.
    std::recursive_mutex m_dispatchMutex;
    int m_fd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    QHash<int, QList<Subscriber>> m_watches;
    QHash<SubscriptionId, int> m_watchOf;
    SubscriptionId m_nextId = 1;
};
