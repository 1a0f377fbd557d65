/*
 * Decides whether the application may quit, with mayQuit running the steps in order: count, ask,
 * cancel, wait. Cancelling only asks the operations to stop, so the wait gives them time to finish
 * their clean-up.
 */
#include "Quillmast/model/window/QuitCheck.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "TessalCore/runtime/Clock.h"

QuitCheck::QuitCheck(ActivityManager& activities, Ask ask)
    : QuitCheck(activities, std::move(ask), ReleaseWait{})
{
}

QuitCheck::QuitCheck(ActivityManager& activities, Ask ask, ReleaseWait releaseWait)
    : m_activities(activities)
    , m_ask(std::move(ask))
    , m_releaseWait(std::move(releaseWait))
{
}

QuitQuestion QuitCheck::question(int count)
{
    QuitQuestion question;
    question.message = count == 1 ? QStringLiteral("A file operation is still running")
                                  : QStringLiteral("%1 file operations are still running").arg(count);
    question.informativeText = QStringLiteral(
        "Quitting stops them. A file that was only partly copied is removed, or kept to resume later if "
        "Preferences \u25B8 Transfers says so.");
    // The order matters, as the first button is the default: confirming without reading keeps the
    // operations running.
    question.buttons = {QStringLiteral("Keep Running"), QStringLiteral("Quit and Stop")};
    return question;
}

QCoro::Task<bool> QuitCheck::mayQuit()
{
    const int count = runningCount();
    if (count == 0)
        co_return true;
    auto asking = m_ask(question(count));
    const QuitAnswer answer = co_await asking;
    if (answer != QuitAnswer::quitAndStop)
        co_return false;
    // Reads the list afresh, so operations started while the question was open are cancelled too,
    // and finished ones are left alone.
    cancelRunning();
    auto releasing = waitForRelease();
    co_await releasing;
    co_return true;
}

int QuitCheck::runningCount() const
{
    // Paused and queued operations are still under way: quitting stops them too.
    return int(m_activities.activeCount());
}

void QuitCheck::cancelRunning()
{
    // Ids first: a cancel handler may change the list.
    QList<QUuid> running;
    for (const ActivityItem& activity : m_activities.activities()) {
        if (activity.isActive())
            running.append(activity.id);
    }
    for (const QUuid& id : running)
        m_activities.cancelActivity(id);
}

QCoro::Task<> QuitCheck::waitForRelease()
{
    if (!m_releaseWait.heldSlots)
        co_return;
    const Clock& clock = m_releaseWait.clock ? *m_releaseWait.clock : Clock::system();
    const Pause pause = pauseOrTimer(m_releaseWait.pause);
    // The cancelled transfers remove or keep their partial files before
    // they let go of their slots; quitting earlier would leave them behind.
    const Clock::TimePoint deadline = clock.now() + releaseTimeout;
    // Checked before the first pause, so with no slot held there is no delay. Otherwise it polls
    // every 100 ms, about 150 times at most in 15 s. Running out of time is no error: mayQuit
    // still answers true.
    while (m_releaseWait.heldSlots() > 0 && clock.now() < deadline) {
        auto pausing = pause(releasePoll);
        co_await pausing;
    }
}
