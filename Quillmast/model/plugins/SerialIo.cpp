/*
 * Runs jobs one at a time in the order added, occupying a pool thread only while jobs remain.
 */
#include "Quillmast/model/plugins/SerialIo.h"

#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

SerialIo::SerialIo()
    : m_queue(std::make_shared<Queue>())
{
}

SerialIo::~SerialIo() = default;

void SerialIo::enqueue(Job job)
{
    {
        const std::lock_guard lock(m_queue->mutex);
        m_queue->jobs.push_back(std::move(job));
        if (m_queue->running)
            return;
        m_queue->running = true;
    }
    // The worker shares ownership of the queue, so jobs already added still run after the SerialIo
    // is destroyed.
    ioPool()->start([queue = m_queue] { drain(queue); });
}

void SerialIo::drain(const std::shared_ptr<Queue>& queue)
{
    for (;;) {
        Job job;
        {
            const std::lock_guard lock(queue->mutex);
            if (queue->jobs.empty()) {
                // Cleared under the lock that found the queue empty, so a job added next starts a
                // new worker.
                queue->running = false;
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        job();
    }
}
