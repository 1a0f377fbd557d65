#pragma once

#include "Quillmast/model/plugins/PluginBridges.h"
#include "Quillmast/model/plugins/SerialIo.h"

#include "TessalCore/local/InotifyWatcher.h"

#include <JavaScriptCore/JavaScript.h>

#include <QHash>
#include <QMap>
#include <QString>

#include <memory>

class CompletionMailbox;

// "quill.fs" of one plug-in. The permission is checked at the call; the
// path policy and the I/O run on the I/O pool, one call of the plug-in at a
// time in the order made; the promise settles on the GUI thread through the
// guard. Watches subscribe the canonical path to the shared InotifyWatcher
// and call back on the GUI thread. GUI thread only.
class PluginFileBridge
{
public:
    explicit PluginFileBridge(std::weak_ptr<PluginBridges> bridges,
                              InotifyWatcher& watcher = InotifyWatcher::shared());
    ~PluginFileBridge();
    PluginFileBridge(const PluginFileBridge&) = delete;
    PluginFileBridge& operator=(const PluginFileBridge&) = delete;

    // Fills fs when the plug-in holds "fileSystem.read" or "fileSystem.write".
    void install(JSContextRef ctx, JSObjectRef fs);
    // Ends every watch; their callbacks are not called again.
    void endWatches();
    int watchCount() const { return int(m_watches.size()); }

private:
    using Operation = std::function<PluginBridges::ValueMaker(const QString& canonical)>;
    struct Watch
    {
        InotifyWatcher::SubscriptionId subscription = 0;
        JSObjectRef callback = nullptr;
        QString path;
    };

    // What an operation does at its path, as the path policy asks.
    struct PathUse
    {
        bool deleting = false;
        bool writes = false;
    };

    // The functions that need "fileSystem.write" write at their path.
    void addPromiseFunction(JSContextRef ctx, JSObjectRef fs, const char* name, Permission needed,
                            bool deleting, Operation operation);
    JSValueRef submit(PluginBridges& bridges, JSContextRef ctx, const QString& path, PathUse use,
                      Operation operation);
    void complete(quint64 request, bool fulfilled, const PluginBridges::ValueMaker& value);
    JSValueRef watch(PluginBridges& bridges, JSContextRef ctx, size_t count, const JSValueRef arguments[]);
    void unwatch(const QString& id);
    void deliver(const QString& id, const QString& type);

    std::weak_ptr<PluginBridges> m_bridges;
    InotifyWatcher& m_watcher;
    std::shared_ptr<CompletionMailbox> m_mailbox;
    SerialIo m_io;
    quint64 m_nextRequest = 1;
    QHash<quint64, std::pair<PluginBridges::Settle, PluginBridges::Settle>> m_pending;
    QMap<QString, Watch> m_watches;
    qint64 m_watchCounter = 0;
};
