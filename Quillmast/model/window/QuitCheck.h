#pragma once

#include "Quillmast/model/async/Pause.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class ActivityManager;
class Clock;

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
// "Quit and Stop" cancels every running operation, gives the transfers up
// to 15 s to release their slots (and so their partial files), and allows
// the quit.
class QuitCheck
{
public:
    // Shows the question and answers the user's choice; tests answer from a script.
    using Ask = std::function<QCoro::Task<QuitAnswer>(const QuitQuestion&)>;

    // How the check waits for cancelled transfers to let go of their slots.
    struct ReleaseWait
    {
        // The transfer slots still held; no wait when empty.
        std::function<int()> heldSlots;
        Clock* clock = nullptr;
        Pause pause;
    };
    static constexpr std::chrono::seconds releaseTimeout{15};
    static constexpr std::chrono::milliseconds releasePoll{100};

    QuitCheck(ActivityManager& activities, Ask ask);
    QuitCheck(ActivityManager& activities, Ask ask, ReleaseWait releaseWait);

    // The question for count running operations.
    static QuitQuestion question(int count);

    // Whether the application may quit now.
    QCoro::Task<bool> mayQuit();

private:
    int runningCount() const;
    void cancelRunning();
    QCoro::Task<> waitForRelease();

    ActivityManager& m_activities;
    Ask m_ask;
    ReleaseWait m_releaseWait;
};
