/*
 * Flags record cancellation and completion, so a callback set or a wait begun too late still gets
 * its answer at once.
 */
#include "Quillmast/model/pane/RefreshTask.h"

#include <qcoro/qcorosignal.h>

RefreshTask::RefreshTask(QObject* parent)
    : QObject(parent)
{
}

void RefreshTask::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // The callback is moved out before it runs, so it runs at most once.
    if (auto stop = std::exchange(m_onCancel, nullptr))
        stop();
}

QCoro::Task<> RefreshTask::waitUntilFinished()
{
    if (m_finished)
        co_return;
    auto signalled = qCoro(this, &RefreshTask::finished);
    co_await signalled;
}

void RefreshTask::setOnCancel(std::function<void()> stop)
{
    if (m_cancelled) {
        if (stop)
            stop();
        return;
    }
    m_onCancel = std::move(stop);
}

void RefreshTask::markFinished()
{
    m_finished = true;
    m_onCancel = nullptr;
    Q_EMIT finished();
}
