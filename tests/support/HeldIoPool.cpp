/*
 * Fills a thread pool with tasks that wait on a semaphore, so that work queued later stays queued
 * until release().
 */
#include "tests/support/HeldIoPool.h"

#include "TessalCore/runtime/IoPool.h"

#include <QSemaphore>
#include <QThreadPool>

namespace test {

struct HeldIoPool::Gate
{
    int threads = 0;
    QSemaphore holding;
    QSemaphore opened;
    bool released = false;
};

HeldIoPool::HeldIoPool()
    : HeldIoPool(ioPool())
{
}

HeldIoPool::HeldIoPool(QThreadPool* pool)
    : m_gate(std::make_shared<Gate>())
{
    m_gate->threads = pool->maxThreadCount();
    for (int i = 0; i < m_gate->threads; ++i) {
        // Each task shares ownership of the gate, so the semaphores last until the final task has
        // woken, even after the HeldIoPool is gone.
        pool->start([gate = m_gate] {
            gate->holding.release();
            gate->opened.acquire();
        });
    }
    // No task ends before opened is released, so with 4 threads the 4 permits mean that all 4 are
    // held at once.
    m_gate->holding.acquire(m_gate->threads);
}

HeldIoPool::~HeldIoPool()
{
    release();
}

void HeldIoPool::release()
{
    if (m_gate->released)
        return;
    m_gate->released = true;
    m_gate->opened.release(m_gate->threads);
}

}  // namespace test
