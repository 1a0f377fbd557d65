#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

// Hands completions from any thread to a receiver on the GUI thread, and
// drops them once the receiver was closed: a worker that outlives the
// plug-in it worked for delivers nothing.
class CompletionMailbox
{
public:
    static std::shared_ptr<CompletionMailbox> create(QObject* receiver)
    {
        return std::shared_ptr<CompletionMailbox>(new CompletionMailbox(receiver));
    }

    // Queues call to run on the receiver's thread; nothing once closed.
    void post(std::function<void()> call)
    {
        const std::lock_guard lock(m_mutex);
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, std::move(call), Qt::QueuedConnection);
    }

    // Called on the receiver's thread before the receiver goes.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
    }

private:
    explicit CompletionMailbox(QObject* receiver)
        : m_receiver(receiver)
    {
    }

    std::mutex m_mutex;
    QObject* m_receiver;
};
