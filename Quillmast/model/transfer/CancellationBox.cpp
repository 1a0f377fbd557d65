/*
 * Keeps a batch's cancel and pause state together with the token of the attempt now running.
 * Requests set the flag under the lock and then call the token outside it, so they also count when
 * no token is installed.
 */
#include "Quillmast/model/transfer/CancellationBox.h"

#include "TessalCore/transfer/TransferCancellationToken.h"

void CancellationBox::set(std::shared_ptr<TransferCancellationToken> token)
{
    bool paused = false;
    {
        QMutexLocker locker(&m_mutex);
        m_token = token;
        paused = m_paused;
    }
    if (paused && token)
        token->pause();
}

void CancellationBox::clear()
{
    // Only the token goes; the cancelled and paused flags outlive the attempt and hold for the
    // next one.
    QMutexLocker locker(&m_mutex);
    m_token.reset();
}

void CancellationBox::cancel()
{
    std::shared_ptr<TransferCancellationToken> token;
    {
        QMutexLocker locker(&m_mutex);
        m_cancelled = true;
        // The copied shared pointer keeps the token alive for the call below, even if clear() runs
        // on another thread meanwhile.
        token = m_token;
    }
    if (token)
        token->cancel();
}

void CancellationBox::pause()
{
    std::shared_ptr<TransferCancellationToken> token;
    {
        QMutexLocker locker(&m_mutex);
        m_paused = true;
        token = m_token;
    }
    if (token)
        token->pause();
}

void CancellationBox::resume()
{
    std::shared_ptr<TransferCancellationToken> token;
    {
        QMutexLocker locker(&m_mutex);
        m_paused = false;
        token = m_token;
    }
    if (token)
        token->resume();
}

bool CancellationBox::isCancelled() const
{
    QMutexLocker locker(&m_mutex);
    return m_cancelled;
}

bool CancellationBox::isPaused() const
{
    QMutexLocker locker(&m_mutex);
    return m_paused;
}
