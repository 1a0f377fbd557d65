#pragma once

#include "Quillmast/model/tour/TourStep.h"

#include <QObject>

#include <chrono>
#include <functional>

class UserDefaults;

// What the tour asks of the main window it runs over; tests pass their own.
struct AppTourHooks
{
    std::function<TourLayout()> layout;
    std::function<bool()> isPreviewVisible;
    // Retro themes keep the preview closed during the tour.
    std::function<bool()> hasRetroEffects;
    std::function<void()> showPreview;
    std::function<void()> hidePreview;
    // Gives the keyboard back to the active pane's file view.
    std::function<void()> restoreFocus;
    // Opens Quillmast Help.
    std::function<void()> openGuide;
};

// The first-launch tour of a main window: its steps and where it is, its
// start once per user, and what ending it puts back. The overlay that shows
// it follows stepShown and ended. Waits go through the scheduler, so tests
// run them at once. GUI thread only.
class AppTour : public QObject
{
    Q_OBJECT

public:
    static inline const QString hasSeenAppTourKey = QStringLiteral("hasSeenAppTour");
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> run)>;

    // scheduler: a single-shot timer on this object when empty.
    AppTour(UserDefaults& defaults, AppTourHooks hooks, Scheduler scheduler = {}, QObject* parent = nullptr);

    // Once the window has first shown: marks the tour seen and starts it
    // 0.6 s later, unless it was seen before.
    void maybeStartOnFirstLaunch();
    // Starts at the first step; nothing while a tour runs.
    void start();

    bool isRunning() const { return m_running; }
    int index() const { return m_index; }
    const QList<TourStep>& steps() const { return m_steps; }
    const TourStep& currentStep() const { return m_steps.at(m_index); }
    // "1 of 7".
    QString counterText() const;
    // "Done" on the last step.
    QString nextTitle() const;
    bool showsBack() const { return m_index > 0; }
    // The spotlight's part of the window: none for the preview step while
    // the preview is not shown.
    TourAnchor currentAnchor() const;

    void next();
    void back();
    void skip();
    void openGuide();

Q_SIGNALS:
    void stepShown();
    // The overlay lays out again, as the preview has reached its size.
    void layoutRequested();
    void ended();

private:
    void goTo(int index);
    void showStep();
    void end();

    UserDefaults& m_defaults;
    AppTourHooks m_hooks;
    Scheduler m_scheduler;
    QList<TourStep> m_steps;
    int m_index = 0;
    bool m_running = false;
    bool m_openedPreview = false;
};
