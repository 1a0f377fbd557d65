#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ActivityManager;
class ActivityWindow;
class CommandRegistry;
class OperationHistoryManager;
class OperationLogWindow;
class QWidget;
class UserDefaults;

// The operation feedback windows the View menu toggles, made on first use
// and kept, hidden, for the rest of the run once closed.
class FeedbackWindows : public QObject
{
    Q_OBJECT

public:
    // frontmost gives the window the log opens over; it may answer null.
    FeedbackWindows(ActivityManager& activities, OperationHistoryManager& history, UserDefaults& defaults,
                    std::function<QWidget*()> frontmost, QObject* parent = nullptr);
    ~FeedbackWindows() override;

    // Adds "Toggle Activity" (toggleActivity), "Operation Log" (toggleLog)
    // and "Debug Overlay" (toggleDebugOverlay, which flips its setting) to the registry.
    void registerOn(CommandRegistry& commands);

    // Closes the visible Activity window, else shows it centred.
    void toggleActivity();
    // Shows the Activity window centred and in front, visible or not; what
    // the registry's window request does.
    void showActivity();
    ActivityWindow* activityWindow() const;

    // Closes the visible log, else shows it over the frontmost window.
    void toggleLog();
    OperationLogWindow* logWindow() const;

private:
    ActivityManager& m_activities;
    OperationHistoryManager& m_history;
    UserDefaults& m_defaults;
    std::function<QWidget*()> m_frontmost;
    QPointer<ActivityWindow> m_activity;
    QPointer<OperationLogWindow> m_log;
};
