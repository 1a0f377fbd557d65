#include "Quillmast/model/window/QuitCheck.h"

#include "Quillmast/model/activity/ActivityManager.h"

QuitCheck::QuitCheck(ActivityManager& activities, Ask ask)
    : m_activities(activities)
    , m_ask(std::move(ask))
{
}

QuitQuestion QuitCheck::question(int count)
{
    QuitQuestion question;
    question.message = count == 1 ? QStringLiteral("A file operation is still running")
                                  : QStringLiteral("%1 file operations are still running").arg(count);
    question.informativeText = QStringLiteral(
        "Quitting stops them. A file that was only partly copied is removed, or kept to resume later if "
        "Settings \u25B8 Transfers says so.");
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
    cancelRunning();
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
