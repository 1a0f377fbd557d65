#pragma once

#include "Quillmast/ui/pane/FolderCompletion.h"

#include "TessalCore/core/AsyncStream.h"
#include "TessalCore/core/FileItem.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TessalProvider;

// Gathers the completions of a typed path from a pane's provider on the
// shared I/O pool, so a dead mount or a silent server never holds up the
// window. Its answer comes back on the receiver's thread, unless the job was
// cancelled or the receiver is gone by then.
class FolderCompletionJob
{
public:
    using Done = std::function<void(FolderCompletion)>;

    static std::shared_ptr<FolderCompletionJob> start(std::shared_ptr<TessalProvider> provider, QString text,
                                                      QObject* receiver, Done done);

    // From the receiver's thread: no answer will come, and a listing under
    // way stops. A provider call that blocks is left to end by itself.
    void cancel();

    // The blocking work, on the calling thread; the provider must not be
    // the GUI thread's.
    static FolderCompletion gather(TessalProvider& provider, const QString& text,
                                   FolderCompletionJob* job = nullptr);

private:
    FolderCompletionJob(QObject* receiver, Done done);

    bool isCancelled() const;
    // Keeps the listing so that cancel() can stop it; false once cancelled.
    bool hold(const AsyncStream<FileItem>& stream);

    QPointer<QObject> m_receiver;
    Done m_done;
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::optional<AsyncStream<FileItem>> m_stream;
};
