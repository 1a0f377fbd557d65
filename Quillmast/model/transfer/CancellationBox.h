#pragma once

#include <QMutex>

#include <memory>

class TransferCancellationToken;

// How a batch's pause, resume and cancel reach whatever the batch does at
// the moment: the running transfer attempt's token, the size measurement,
// the wait for a slot and the head of the item loop. Thread-safe; the lock
// is held only while the fields are read or written, never across a call
// on the token.
class CancellationBox
{
public:
    // Installs the token of the attempt starting now; it starts paused when
    // the batch is paused. A cancel made before stays with the box: the
    // batch checks isCancelled() before it installs a token.
    void set(std::shared_ptr<TransferCancellationToken> token);
    void clear();

    void cancel();
    void pause();
    void resume();

    bool isCancelled() const;
    bool isPaused() const;

private:
    mutable QMutex m_mutex;
    std::shared_ptr<TransferCancellationToken> m_token;
    bool m_cancelled = false;
    bool m_paused = false;
};
