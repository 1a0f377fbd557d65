/*
 * Lists a typed folder on the I/O pool and hands the matching sub-folders back on the receiver's
 * thread. The worker runs gather(), which registers its listing through hold() so that cancel()
 * can stop it from another thread. The mutex guards the cancelled flag and the held stream, the
 * two things both sides touch.
 */
#include "Quillmast/ui/pane/FolderCompletionJob.h"

#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

#include <algorithm>

FolderCompletionJob::FolderCompletionJob(QObject* receiver, Done done)
    : m_receiver(receiver)
    , m_done(std::move(done))
{
}

std::shared_ptr<FolderCompletionJob> FolderCompletionJob::start(std::shared_ptr<TessalProvider> provider,
                                                                QString text, QObject* receiver, Done done)
{
    std::shared_ptr<FolderCompletionJob> job(new FolderCompletionJob(receiver, std::move(done)));
    // The task holds a shared pointer to the job, so the job lives until the work ends even if the
    // caller drops its own.
    ioPool()->start([job, provider = std::move(provider), text = std::move(text)] {
        FolderCompletion found = gather(*provider, text, job.get());
        if (job->isCancelled() || !job->m_receiver)
            return;
        QMetaObject::invokeMethod(
            job->m_receiver,
            [job, found = std::move(found)]() mutable {
                // Asked again on the receiver's thread, because cancel() may come after the answer
                // was queued but before it is delivered.
                if (!job->isCancelled())
                    job->m_done(std::move(found));
            },
            Qt::QueuedConnection);
    });
    return job;
}

void FolderCompletionJob::cancel()
{
    std::optional<AsyncStream<FileItem>> stream;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        // The stream is taken out under the lock and cancelled after it, so no stream code runs
        // while the mutex is held. The reset is needed because a moved-from optional still counts
        // as engaged.
        stream = std::move(m_stream);
        m_stream.reset();
    }
    if (stream)
        stream->cancel();
}

bool FolderCompletionJob::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

// Flag and stream are handled under one lock, so a cancel() cannot slip between them: it either
// finds the stream or makes this answer false, and gather() then cancels the listing itself.
bool FolderCompletionJob::hold(const AsyncStream<FileItem>& stream)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return false;
    m_stream = stream;
    return true;
}

FolderCompletion FolderCompletionJob::gather(TessalProvider& provider, const QString& text,
                                             FolderCompletionJob* job)
{
    const auto [folder, partial] = FolderCompletion::splitPath(text);
    if (!provider.exists(folder))
        return {FolderCompletion::Outcome::noFolder, {}};
    QStringList names;
    try {
        AsyncStream<FileItem> listing = provider.ls(folder, true);
        if (job && !job->hold(listing)) {
            listing.cancel();
            return {FolderCompletion::Outcome::unreadable, {}};
        }
        // A link to a folder lists as a folder.
        while (const std::optional<FileItem> item = listing.next()) {
            // An empty partial name matches every sub-folder.
            if (item->isDirectory() && item->name().startsWith(partial))
                names.append(item->name());
        }
    } catch (const std::exception&) {
        return {FolderCompletion::Outcome::unreadable, {}};
    }
    // A cancelled listing may simply end early, and its incomplete names must not pass for a full
    // answer. start() drops this result anyway.
    if (job && job->isCancelled())
        return {FolderCompletion::Outcome::unreadable, {}};
    // Code-point order, as a shell lists them; case matters.
    std::sort(names.begin(), names.end());
    QStringList candidates;
    for (const QString& name : std::as_const(names))
        candidates.append(FolderCompletion::appending(folder, name));
    // "a/b/" names its own folder, which the first Tab keeps.
    if (partial.isEmpty() && !candidates.contains(text))
        candidates.prepend(text);
    return {FolderCompletion::Outcome::listed, candidates};
}
