#include "TessalCore/local/InotifyWatcher.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/InotifyEventTable.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr quint32 kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Big enough for a few thousand events per read; the kernel never splits one.
constexpr qsizetype kReadSize = 64 * 1024;
// Reads are joined until the queue is empty, up to this much, so both halves
// of a rename are usually seen together.
constexpr qsizetype kBatchLimit = 1024 * 1024;

}  // namespace

InotifyWatcher& InotifyWatcher::shared()
{
    static InotifyWatcher watcher;
    return watcher;
}

InotifyWatcher::InotifyWatcher()
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd >= 0 && m_wakeFd >= 0)
        m_thread = std::thread([this] { readLoop(); });
}

InotifyWatcher::~InotifyWatcher()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        (void)::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

InotifyWatcher::SubscriptionId InotifyWatcher::subscribe(const QString& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        return 0;
    // The same item watched again, under any of its paths, gets the same descriptor back.
    const int wd = ::inotify_add_watch(m_fd, PathCodec::encode(path).constData(), kMask);
    if (wd < 0)
        return 0;
    const SubscriptionId id = m_nextId++;
    m_watches[wd].append(Subscriber{id, path, std::make_shared<Handler>(std::move(handler))});
    m_watchOf.insert(id, wd);
    return id;
}

void InotifyWatcher::unsubscribe(SubscriptionId id)
{
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_watchOf.constFind(id);
        if (found == m_watchOf.cend())
            return;
        const int wd = *found;
        m_watchOf.erase(found);
        auto watch = m_watches.find(wd);
        if (watch != m_watches.end()) {
            watch->removeIf([id](const Subscriber& subscriber) { return subscriber.id == id; });
            if (watch->isEmpty()) {
                m_watches.erase(watch);
                ::inotify_rm_watch(m_fd, wd);
            }
        }
    }
    // A delivery already under way may still hold the handler: wait for it,
    // unless this is that delivery's own thread.
    if (std::this_thread::get_id() != m_thread.get_id())
        std::lock_guard waitForDispatch(m_dispatchMutex);
}

int InotifyWatcher::watchCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_watches.size());
}

void InotifyWatcher::readLoop()
{
    std::vector<char> batch;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        batch.clear();
        while (qsizetype(batch.size()) < kBatchLimit) {
            const std::size_t used = batch.size();
            batch.resize(used + kReadSize);
            const ssize_t got = ::read(m_fd, batch.data() + used, kReadSize);
            batch.resize(used + std::max<ssize_t>(got, 0));
            if (got <= 0)
                break;
        }
        if (!batch.empty())
            dispatch(batch.data(), qsizetype(batch.size()));
    }
}

struct InotifyWatcher::Dispatch
{
    std::shared_ptr<Handler> handler;
    Delivery delivery;
};

void InotifyWatcher::dispatch(const char* data, qsizetype size)
{
    const InotifyEventTable table(InotifyEventTable::parse(data, size));
    std::lock_guard dispatching(m_dispatchMutex);
    std::vector<Dispatch> dispatches;
    {
        std::lock_guard lock(m_mutex);
        const auto pathOf = [this](int wd) {
            const auto watch = m_watches.constFind(wd);
            return watch == m_watches.cend() || watch->isEmpty() ? QString() : watch->constFirst().path;
        };
        for (const int wd : table.watches()) {
            for (const Subscriber& subscriber : m_watches.value(wd)) {
                QList<FileSystemEvent> events = table.eventsFor(wd, subscriber.path, pathOf);
                if (!events.isEmpty() || table.overflowed())
                    dispatches.push_back({subscriber.handler, {std::move(events), table.overflowed()}});
            }
        }
        if (table.overflowed()) {
            for (auto watch = m_watches.cbegin(); watch != m_watches.cend(); ++watch) {
                if (table.watches().contains(watch.key()))
                    continue;
                for (const Subscriber& subscriber : *watch)
                    dispatches.push_back({subscriber.handler, {{}, true}});
            }
        }
        for (const int wd : table.droppedWatches())
            forgetWatch(wd);
    }
    for (const Dispatch& dispatch : dispatches)
        (*dispatch.handler)(dispatch.delivery);
}

void InotifyWatcher::forgetWatch(int wd)
{
    // The kernel dropped the watch (its item is gone): its subscribers stay
    // subscribed but receive nothing more, and their descriptor is never
    // removed again, in case the number comes back for another item.
    for (const Subscriber& subscriber : m_watches.take(wd))
        m_watchOf.insert(subscriber.id, -1);
}
