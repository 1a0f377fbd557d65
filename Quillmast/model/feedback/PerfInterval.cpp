/*
 * Logs a begin and an end line for a timed span, tied together by an id, with the elapsed
 * milliseconds from a steady clock on the end line.
 */
#include "Quillmast/model/feedback/PerfInterval.h"

#include <atomic>

// The warning threshold keeps these debug lines silent until the category is enabled.
Q_LOGGING_CATEGORY(lcPerf, "quillmast.perf", QtWarningMsg)

namespace {

quint64 nextIntervalId()
{
    // Relaxed order is enough, as the ids only have to differ between threads.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

PerfInterval::PerfInterval(const char* name, QString message)
    : m_name(name)
    , m_id(nextIntervalId())
    , m_start(std::chrono::steady_clock::now())
{
    qCDebug(lcPerf).noquote() << "begin" << m_name << m_id << message;
}

PerfInterval::~PerfInterval()
{
    end();
}

void PerfInterval::end()
{
    // After an explicit end(), the destructor's call stops here and logs no second line.
    if (m_ended)
        return;
    m_ended = true;
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - m_start;
    qCDebug(lcPerf).noquote() << "end" << m_name << m_id << elapsed.count() << "ms";
}
