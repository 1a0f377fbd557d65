#pragma once

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileSystemEvent.h"
#include "TessalCore/local/InotifyWatcher.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The watchers of one local provider, keyed by path: watch(), unwatch()
// and the stop of every watcher on disconnect.
//
// A watch stream yields at most one event per delivery, always naming the
// watched path, chosen by the first rule that applies:
//   the item was deleted             -> deleted(path)
//   the item was renamed or moved    -> renamed(path, path)
//   its content or, for a folder, its list of entries changed,
//   or events were lost (rescan)     -> modified(path)
//   its attributes changed           -> attributesChanged(path)
// Changes inside entries of a watched folder are not reported; created is
// never yielded.
//
// A path may be watched by several streams at once. unwatch(path) stops and
// finishes every stream of the path; a stream whose consumer cancels or
// drops it stops only itself. Thread-safe.
class LocalWatch
{
public:
    explicit LocalWatch(InotifyWatcher& watcher = InotifyWatcher::shared());
    // Stops and finishes every stream still running.
    ~LocalWatch();
    LocalWatch(const LocalWatch&) = delete;
    LocalWatch& operator=(const LocalWatch&) = delete;

    // A stream of the path's events; one that ends at once, with nothing
    // registered, when the path cannot be watched.
    AsyncStream<FileSystemEvent> watch(const QString& path);
    void unwatch(const QString& path);
    // Stops every watcher (the provider's disconnect()).
    void unwatchAll();

    QStringList watchedPaths() const;

    // The one event a delivery for a watcher of path yields, if any.
    static std::optional<FileSystemEvent> coalesce(const InotifyWatcher::Delivery& delivery,
                                                   const QString& path);

private:
    class Registry;
    std::shared_ptr<Registry> m_registry;
};
