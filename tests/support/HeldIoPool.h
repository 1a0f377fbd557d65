#pragma once

#include <memory>

class QThreadPool;

namespace test {

// Occupies every thread of the shared I/O pool until released, so a test sees
// what a caller does before its work on the pool has run, whatever the
// machine's speed.
class HeldIoPool
{
public:
    // Returns once every thread of the pool is held.
    HeldIoPool();
    // The same for another pool (the preview pool, say).
    explicit HeldIoPool(QThreadPool* pool);
    ~HeldIoPool();

    HeldIoPool(const HeldIoPool&) = delete;
    HeldIoPool& operator=(const HeldIoPool&) = delete;

    // Lets the pool run again, the work queued meanwhile first.
    void release();

private:
    struct Gate;
    std::shared_ptr<Gate> m_gate;
};

}  // namespace test
