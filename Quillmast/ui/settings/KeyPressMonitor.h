#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

// Sees every key press of the application's windows before they do, for as
// long as it lives: an event filter on the application. The handler answers
// whether it took the key; a taken key reaches no window, and no shortcut
// of any window fires for it.
class KeyPressMonitor : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(QKeyEvent* event)>;

    // takesKeys says whether the handler would take a key now; while it
    // would, no window shortcut runs ahead of it.
    KeyPressMonitor(std::function<bool()> takesKeys, Handler handler, QObject* parent = nullptr);
    ~KeyPressMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_takesKeys;
    Handler m_handler;
};
