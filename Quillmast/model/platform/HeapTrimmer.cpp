/*
 * Merges trim requests through two flags: requestTrim() queues start(), which runs the trim on the
 * I/O pool, and finish() then queues another start() or emits settled().
 */
#include "Quillmast/model/platform/HeapTrimmer.h"

#include "TessalCore/runtime/IoPool.h"

#include <QThreadPool>

#include <malloc.h>

HeapTrimmer::HeapTrimmer(std::function<void()> trim, QObject* parent)
    : QObject(parent)
    , m_trim(trim ? std::move(trim) : [] { ::malloc_trim(0); })
{
}

HeapTrimmer& HeapTrimmer::shared()
{
    static auto* trimmer = new HeapTrimmer;
    return *trimmer;
}

void HeapTrimmer::requestTrim()
{
    if (m_pending)
        return;
    m_pending = true;
    if (!m_running)
        QMetaObject::invokeMethod(this, &HeapTrimmer::start, Qt::QueuedConnection);
}

void HeapTrimmer::start()
{
    // Cleared before the trim begins, so a request made during it sets the flag again for finish()
    // to see.
    m_pending = false;
    m_running = true;
    ioPool()->start([this] {
        m_trim();
        QMetaObject::invokeMethod(this, &HeapTrimmer::finish, Qt::QueuedConnection);
    });
}

void HeapTrimmer::finish()
{
    m_running = false;
    if (m_pending) {
        QMetaObject::invokeMethod(this, &HeapTrimmer::start, Qt::QueuedConnection);
        return;
    }
    Q_EMIT settled();
}
