#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class ActivityManager;

// What the user is asked before quitting while file operations run.
struct QuitQuestion
{
    QString message;
    QString informativeText;
    // In order; the first is the default.
    QStringList buttons;
};

enum class QuitAnswer { keepRunning, quitAndStop };

// The one way out of the application: quitting while file operations run
// asks first. "Keep Running" (and any dismissal) keeps them going;
// "Quit and Stop" cancels every running operation and allows the quit.
class QuitCheck
{
public:
    // Shows the question and answers the user's choice; tests answer from a script.
    using Ask = std::function<QCoro::Task<QuitAnswer>(const QuitQuestion&)>;

    QuitCheck(ActivityManager& activities, Ask ask);

    // The question for count running operations.
    static QuitQuestion question(int count);

    // Whether the application may quit now.
    QCoro::Task<bool> mayQuit();

private:
    int runningCount() const;
    void cancelRunning();

    ActivityManager& m_activities;
    Ask m_ask;
};
