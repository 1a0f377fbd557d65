/*
 * Thins a stream of reports from any thread down to what the GUI thread has to draw. report()
 * numbers and stores each one under the mutex, then lets it through only when the interval has
 * passed; flush() shows the stored one, and showOnGuiThread() drops numbers already overtaken.
 */
#include "Quillmast/model/feedback/ProgressPublisher.h"

#include <QCoreApplication>
#include <QThread>

std::shared_ptr<ProgressPublisher> ProgressPublisher::create(const Clock& clock, Show show)
{
    return std::shared_ptr<ProgressPublisher>(new ProgressPublisher(clock, std::move(show)));
}

ProgressPublisher::ProgressPublisher(const Clock& clock, Show show)
    : m_clock(clock)
    , m_show(std::move(show))
{
}

void ProgressPublisher::report(Report report)
{
    Numbered numbered;
    {
        const std::lock_guard lock(m_mutex);
        numbered = {std::move(report), m_newest ? m_newest->number + 1 : 1};
        m_newest = numbered;
        const Clock::TimePoint now = m_clock.now();
        // Of reports at 0, 20 and 60 ms, the second is stored but not sent.
        if (m_lastSent && now - *m_lastSent < interval)
            return;
        m_lastSent = now;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread()) {
        showOnGuiThread(numbered);
        return;
    }
    // The weak pointer lets the publisher die while the call is still queued.
    QMetaObject::invokeMethod(
        application,
        [publisher = weak_from_this(), numbered] {
            if (const auto held = publisher.lock())
                held->showOnGuiThread(numbered);
        },
        Qt::QueuedConnection);
}

void ProgressPublisher::flush()
{
    std::optional<Numbered> newest;
    {
        const std::lock_guard lock(m_mutex);
        newest = m_newest;
    }
    if (newest)
        showOnGuiThread(*newest);
}

void ProgressPublisher::showOnGuiThread(const Numbered& numbered)
{
    if (numbered.number <= m_shownNumber)
        return;
    // Set before the callback, so a flush() from inside it does not show the same report again.
    m_shownNumber = numbered.number;
    m_show(numbered.report);
}
