#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Runs jobs on the I/O pool one at a time, in the order they were queued,
// so a script's unawaited write and then read see each other's effect.
class SerialIo
{
public:
    using Job = std::function<void()>;

    SerialIo();
    ~SerialIo();
    SerialIo(const SerialIo&) = delete;
    SerialIo& operator=(const SerialIo&) = delete;

    void enqueue(Job job);

private:
    struct Queue
    {
        std::mutex mutex;
        std::deque<Job> jobs;
        bool running = false;
    };
    static void drain(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> m_queue;
};
