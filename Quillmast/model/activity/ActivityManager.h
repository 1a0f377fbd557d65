#pragma once

#include "Quillmast/model/activity/ActivityItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class NotificationCenter;
class OperationHistoryManager;

// The registry of running and ended activities that the Activity window
// shows, pauses and cancels. Newest first. Lives and is used on the GUI
// thread. Calls about an unknown activity do nothing. An ended activity
// (completed, failed or cancelled) no longer changes, so an operation that
// was cancelled or failed is never turned into a completed one by a late
// call, and the operation log receives each activity exactly once.
class ActivityManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxCompletedActivities = 10;
    static inline const QString didChangeNotification = QStringLiteral("Quillmast.ActivityDidChange");
    static inline const QString waitingText = QStringLiteral("Waiting for other transfers to finish\u2026");

    // history receives every ended activity; notifications gets
    // didChangeNotification after each change. Either may be null.
    explicit ActivityManager(Clock& clock, QObject* parent = nullptr);
    ActivityManager(Clock& clock, OperationHistoryManager* history, NotificationCenter* notifications,
                    QObject* parent = nullptr);

    // Created on first use with the system clock, the shared operation log
    // and the default notification center; never destroyed.
    static ActivityManager& shared();

    // Inserts a running activity at the top and answers its identifier.
    QUuid startActivity(const QString& operation, const QString& source,
                        const std::optional<QString>& destination, qint64 totalFiles, qint64 totalBytes);
    // What cancelActivity() runs, replacing an earlier handler; only for an active activity.
    void registerCancelHandler(const QUuid& id, std::function<void()> handler);
    // What pauseActivity() and resumeActivity() run; only for an active activity.
    void registerPauseHandler(const QUuid& id, std::function<void()> pause, std::function<void()> resume);

    bool isCancelled(const QUuid& id) const;
    // completed for an id no activity has.
    ActivityStatus status(const QUuid& id) const;

    // A running activity waits for a transfer slot, and gets one.
    void markQueued(const QUuid& id);
    void markDequeued(const QUuid& id);
    // Returns once the activity is no longer paused, or gone.
    QCoro::Task<> waitWhilePaused(QUuid id);

    // The work turned out larger than counted at the start; running ones only.
    void updateTotals(const QUuid& id, qint64 totalFiles, qint64 totalBytes);
    void updateCurrentFile(const QUuid& id, const QString& currentFile);
    void updateProgress(const QUuid& id, const QString& currentFile, qint64 processedFiles,
                        qint64 processedBytes);

    // Status first, then the registered closure.
    void pauseActivity(const QUuid& id);
    void resumeActivity(const QUuid& id);
    // Marks it completed with progress 1, logs it and keeps only the ten
    // newest ended activities.
    void completeActivity(const QUuid& id);
    // Marks it failed with the message and logs it.
    void failActivity(const QUuid& id, const QString& error);
    // The user's cancel: runs the cancel handler, marks it cancelled and logs it.
    void cancelActivity(const QUuid& id);

    bool hasActiveOperations() const;
    qint64 activeCount() const;
    // Removes every ended activity.
    void clearCompleted();
    // Moves one row, with a table view's drop rule: destinationIndex is the
    // row it is dropped before, counted before the move.
    void reorder(int sourceIndex, int destinationIndex);

    // Asks whoever shows the registry to open the Activity window and bring
    // it to the front.
    void requestWindow();

    const QList<ActivityItem>& activities() const { return m_activities; }
    std::optional<ActivityItem> activity(const QUuid& id) const;

Q_SIGNALS:
    // Any activity was added, changed or removed.
    void activitiesChanged();
    void windowRequested();

private:
    // The activity with id while it is active, or null.
    ActivityItem* activeActivity(const QUuid& id);
    const ActivityItem* find(const QUuid& id) const;
    // Sets the ended status, drops the pause pair and logs it.
    void end(ActivityItem& item, ActivityStatus status);
    void trimEnded();
    void announce();

    Clock& m_clock;
    OperationHistoryManager* m_history = nullptr;
    NotificationCenter* m_notifications = nullptr;
    QList<ActivityItem> m_activities;
    QHash<QUuid, std::function<void()>> m_cancelHandlers;
    QHash<QUuid, std::pair<std::function<void()>, std::function<void()>>> m_pauseHandlers;
};
