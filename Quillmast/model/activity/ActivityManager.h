#pragma once

#include "Quillmast/model/activity/ActivityItem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class Clock;

// The registry of running and finished activities that the Activity window
// shows and cancels. Newest first. Lives and is used on the GUI thread.
// Calls about an unknown activity do nothing; a finished or cancelled
// activity no longer changes.
class ActivityManager : public QObject
{
    Q_OBJECT

public:
    explicit ActivityManager(Clock& clock, QObject* parent = nullptr);

    // Created on first use with the system clock, never destroyed.
    static ActivityManager& shared();

    // Inserts a running activity at the top and answers its identifier.
    QUuid startActivity(const QString& operation, const QString& source,
                        const std::optional<QString>& destination, int totalFiles, qint64 totalBytes);
    // What cancelActivity() runs, replacing an earlier handler.
    void registerCancelHandler(const QUuid& id, std::function<void()> handler);
    void updateCurrentFile(const QUuid& id, const QString& currentFile);
    void updateProgress(const QUuid& id, const QString& currentFile, int processedFiles,
                        qint64 processedBytes);
    // Marks it completed with progress 1 and drops its handler.
    void completeActivity(const QUuid& id);
    // The user's cancel: marks a running activity cancelled, then runs its handler.
    void cancelActivity(const QUuid& id);

    const QList<ActivityItem>& activities() const { return m_activities; }
    std::optional<ActivityItem> activity(const QUuid& id) const;

Q_SIGNALS:
    // Any activity was added or changed.
    void activitiesChanged();

private:
    // The running activity with id, or null.
    ActivityItem* runningActivity(const QUuid& id);

    Clock& m_clock;
    QList<ActivityItem> m_activities;
    QHash<QUuid, std::function<void()>> m_cancelHandlers;
};
