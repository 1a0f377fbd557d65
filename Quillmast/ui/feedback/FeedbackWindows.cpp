/*
 * Creates the activity and log windows when first asked for and switches them on and off. Commands
 * and the registry's window request meet in the same show functions, so each window is built in
 * one place. The guarded pointers turn null if a window is deleted elsewhere, and the next request
 * then builds a new one.
 */
#include "Quillmast/ui/feedback/FeedbackWindows.h"

#include "Quillmast/model/activity/ActivityManager.h"
#include "Quillmast/model/commands/CommandRegistry.h"
#include "Quillmast/ui/feedback/ActivityWindow.h"
#include "Quillmast/ui/feedback/DebugOverlay.h"
#include "Quillmast/ui/feedback/OperationLogWindow.h"

FeedbackWindows::FeedbackWindows(ActivityManager& activities, OperationHistoryManager& history,
                                 UserDefaults& defaults, std::function<QWidget*()> frontmost, QObject* parent)
    : QObject(parent)
    , m_activities(activities)
    , m_history(history)
    , m_defaults(defaults)
    , m_frontmost(std::move(frontmost))
{
    connect(&m_activities, &ActivityManager::windowRequested, this, &FeedbackWindows::showActivity);
}

// The windows have no parent, so that they stay windows of their own: they are ours to delete.
FeedbackWindows::~FeedbackWindows()
{
    // A window never opened, or already gone, is null here, and deleting null does nothing.
    delete m_activity.data();
    delete m_log.data();
}

void FeedbackWindows::registerOn(CommandRegistry& commands)
{
    commands.add(CommandId::toggleActivity, [this](const CommandContext&) { toggleActivity(); });
    commands.add(CommandId::toggleLog, [this](const CommandContext&) { toggleLog(); });
    commands.add(CommandId::toggleDebugOverlay, [this](const CommandContext&) {
        // The stored setting decides, not whether the panel is visible.
        DebugOverlay::setEnabled(m_defaults, !DebugOverlay::isEnabled(m_defaults));
    });
}

void FeedbackWindows::toggleLog()
{
    if (m_log && m_log->isVisible()) {
        m_log->close();
        return;
    }
    if (!m_log)
        m_log = new OperationLogWindow(m_history);
    // An empty std::function would throw when called, so it is tested first; the log then gets
    // null.
    m_log->showOver(m_frontmost ? m_frontmost() : nullptr);
}

void FeedbackWindows::toggleActivity()
{
    if (m_activity && m_activity->isVisible()) {
        m_activity->close();
        return;
    }
    showActivity();
}

void FeedbackWindows::showActivity()
{
    if (!m_activity)
        m_activity = new ActivityWindow(m_activities);
    m_activity->showCentred();
}

ActivityWindow* FeedbackWindows::activityWindow() const
{
    return m_activity;
}

OperationLogWindow* FeedbackWindows::logWindow() const
{
    return m_log;
}
