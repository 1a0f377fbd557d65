#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

// Calls back once per refresh of the display while it runs.
class DisplayLink : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<DisplayLink>(QWidget* view)>;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // A timer at the refresh rate of the view's screen (60 Hz when unknown).
    static Factory timerFactory();

Q_SIGNALS:
    void frame();
};

// The display link of the desktop: Qt offers no refresh callback to plain
// widgets, so a precise timer stands in for it.
class TimerDisplayLink : public DisplayLink
{
    Q_OBJECT

public:
    explicit TimerDisplayLink(double refreshRate);

    void start() override;
    void stop() override;
    bool isRunning() const override;
    int intervalMs() const;

private:
    QTimer* m_timer;
};
