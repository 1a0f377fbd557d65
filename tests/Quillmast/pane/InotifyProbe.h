#pragma once

#include "TessalCore/local/InotifyWatcher.h"

#include <QStringList>

#include <functional>

#include <mutex>

namespace test {

// Sees what an inotify watcher delivers for one folder. Subscribed after
// the watches under test, it gets each delivery after them: once it has
// seen an event, they have seen it and everything before it, and whatever
// they queued for the GUI thread has been queued.
class InotifyProbe
{
public:
    InotifyProbe(InotifyWatcher& watcher, const QString& folder);
    ~InotifyProbe();
    InotifyProbe(const InotifyProbe&) = delete;
    InotifyProbe& operator=(const InotifyProbe&) = delete;

    // Runs the event loop until an event naming path arrived, then lets the
    // calls queued before it run.
    bool waitForEvent(const QString& path);
    // Changes the folder's own attributes (which say nothing about its
    // entries) and waits for that event: every change made before has been
    // delivered and its queued calls have run.
    bool settle();

private:
    bool waitUntil(const std::function<bool()>& condition);

    InotifyWatcher& m_watcher;
    const QString m_folder;
    InotifyWatcher::SubscriptionId m_id = 0;
    std::mutex m_mutex;
    QStringList m_paths;
    int m_folderAttributeChanges = 0;
    bool m_isOpen = false;
};

}  // namespace test
