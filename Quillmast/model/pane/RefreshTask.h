#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

// The handle of one running refresh of a pane: its starter may cancel it
// and any number of callers may await its end. GUI thread only.
class RefreshTask : public QObject
{
    Q_OBJECT

public:
    explicit RefreshTask(QObject* parent = nullptr);

    // Marks the refresh cancelled and stops whatever it is waiting on; the
    // refresh then ends at its next step.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

    // Ends at once when the refresh has finished already.
    QCoro::Task<> waitUntilFinished();

    // The refresh's own hooks: what stops its current wait, and its end.
    void setOnCancel(std::function<void()> stop);
    void markFinished();

Q_SIGNALS:
    void finished();

private:
    bool m_cancelled = false;
    bool m_finished = false;
    std::function<void()> m_onCancel;
};
