#pragma once

#include "TessalCore/local/InotifyWatcher.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Watches one folder for changes of its own entries and says so through a
// callback: an entry created, changed, removed or renamed, the folder itself
// removed or renamed, or events lost by the kernel (whoever shows the folder
// should read it again). Changes deeper inside subfolders do not count.
//
// The callback runs on the inotify watcher's thread, at most once per
// delivery. Thread-safe.
class FolderChangeWatcher
{
public:
    using OnChange = std::function<void()>;

    // Watches path (through its real path: a link to a folder watches the
    // folder); null when the folder cannot be watched (missing, unreadable,
    // or the watch limit reached).
    static std::unique_ptr<FolderChangeWatcher> create(const QString& path, OnChange onChange,
                                                       InotifyWatcher& watcher = InotifyWatcher::shared());

    // Stops watching.
    ~FolderChangeWatcher();
    FolderChangeWatcher(const FolderChangeWatcher&) = delete;
    FolderChangeWatcher& operator=(const FolderChangeWatcher&) = delete;

    // Once it returns the callback is not running and will not run again
    // (called from the callback itself, it only stops later ones). Safe to
    // call more than once.
    void stop();

    // The folder's real path, lower-cased: what events are compared with.
    const QString& folderKey() const { return m_folderKey; }

    // Whether a delivery for the folder keyed folderKey tells of a change of
    // its entries or of the folder itself going away.
    static bool isRelevant(const InotifyWatcher::Delivery& delivery, const QString& folderKey);

private:
    FolderChangeWatcher(InotifyWatcher& watcher, QString folderKey, OnChange onChange);

    void handle(const InotifyWatcher::Delivery& delivery) const;

    InotifyWatcher& m_watcher;
    const QString m_folderKey;
    const OnChange m_onChange;
    std::mutex m_mutex;
    InotifyWatcher::SubscriptionId m_subscription = 0;
};
