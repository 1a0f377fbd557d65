#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class Clock;
class NotificationCenter;
class TagWalk;

// The tag names in use on this computer, found once per process by a walk
// of the folders TagSearch looks in (bounded as TagWalk is) on the I/O pool.
// The discovery ends when the walk does or kTimeLimit after it started,
// whichever comes first; then discoveredTags() holds every name read so
// far, sorted as people sort names, and "Quillmast.FinderTagsDidChange" is
// posted without user info when the set of names changed. GUI thread.
class TagDiscovery : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeLimit{20};

    // Runs a callback on the GUI thread after a delay; tests fire it by hand.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> run)>;

    // roots: where to walk, asked when the discovery starts. scheduler: a
    // single-shot timer on this object when empty.
    TagDiscovery(NotificationCenter& center, Clock& clock, std::function<QStringList()> roots,
                 Scheduler scheduler = {}, QObject* parent = nullptr);
    // Stops a walk still running.
    ~TagDiscovery() override;

    // Over the default center and clock, walking TagSearch::defaultRoots().
    static TagDiscovery& shared();

    const QStringList& discoveredTags() const { return m_discoveredTags; }
    bool isRunning() const { return m_running; }

    // Starts the discovery the first time it is called; later calls do nothing.
    void discoverTagsIfNeeded();
    // Ends a running discovery with the names read so far; nothing once it ended.
    void finishDiscovery();

Q_SIGNALS:
    void discoveryFinished();

private:
    QCoro::Task<> gather(std::shared_ptr<TagWalk> walk);

    NotificationCenter& m_center;
    Clock& m_clock;
    std::function<QStringList()> m_roots;
    Scheduler m_scheduler;
    QStringList m_discoveredTags;
    // The names the walk read up to its last slice.
    QSet<QString> m_found;
    bool m_didStart = false;
    bool m_running = false;
    // Shared with the walk on the I/O pool, which may outlive this object.
    const std::shared_ptr<std::atomic_bool> m_stopped = std::make_shared<std::atomic_bool>(false);
};
