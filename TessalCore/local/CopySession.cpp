/*
 * Counts bytes and files under one mutex and reports the new totals from inside the same lock, so
 * reports arrive in the order of the counts.
 */
#include "TessalCore/local/CopySession.h"

#include "TessalCore/transfer/TransferCancellationToken.h"

CopySession CopySession::plain()
{
    // The mutex members make a session immovable; this works because the returned temporary is
    // built directly in the caller's object.
    return CopySession();
}

CopySession::CopySession(qint64 totalSize, ProgressCallback progress, FileStreamCopy::Controls controls)
    : m_totalSize(totalSize)
    , m_progress(std::move(progress))
    , m_controls(std::move(controls))
{
    // Replaces whatever gate the caller set. The pointer leads into this object, so no copy of the
    // controls may be used after the session is gone.
    m_controls->capGate = &m_capGate;
}

TransferCancellationToken* CopySession::token() const
{
    return m_controls ? m_controls->token.get() : nullptr;
}

bool CopySession::isCancelled() const
{
    const TransferCancellationToken* bound = token();
    return bound && bound->isCancelled();
}

void CopySession::addBytes(qint64 bytes, const QString& currentFile)
{
    std::lock_guard lock(m_mutex);
    m_completedBytes += bytes;
    report(currentFile);
}

void CopySession::finishFile(const QString& currentFile)
{
    std::lock_guard lock(m_mutex);
    ++m_completedFiles;
    report(currentFile);
}

void CopySession::skip(const QString& path, const QString& reason)
{
    std::lock_guard lock(m_mutex);
    m_skippedEntries.append({path, reason});
}

QList<CopySession::SkippedEntry> CopySession::skippedEntries() const
{
    std::lock_guard lock(m_mutex);
    return m_skippedEntries;
}

// Called with m_mutex held, so the progress callback must not call back into a method that locks
// it: the mutex is not recursive.
void CopySession::report(const QString& currentFile)
{
    if (!m_progress)
        return;
    OperationProgress progress;
    progress.bytesCompleted = m_completedBytes;
    progress.bytesTotal = m_totalSize;
    progress.filesCompleted = m_completedFiles;
    // The session is given a byte total but no file count.
    progress.filesTotal = 0;
    progress.currentFile = currentFile;
    progress.operationType = OperationProgress::OperationType::copy;
    m_progress(progress);
}
