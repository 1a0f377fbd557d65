#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class Clock;

// What the progress panel of one long file operation shows, from the
// reports its owner feeds it: the title, the item line, the status line
// with counts, bytes, elapsed time and speed, and which bar is up. It
// measures speed and stalls itself against its clock; the panel only draws
// it and ticks it every half second. GUI thread only.
class ProgressMeter
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Seconds without a sign of progress that count as a stall.
    static constexpr double stallThreshold = 2.0;

    struct ThrottleOption
    {
        QString label;
        // 0 means unlimited.
        qint64 bytesPerSecond;
    };
    // "Unlimited", "1 MB/s" ... "250 MB/s", in menu order (MB = 1,048,576 bytes).
    static const QList<ThrottleOption>& throttleOptions();
    // The option with exactly that cap, or none.
    static std::optional<int> throttleIndex(qint64 bytesPerSecond);

    // "Copying", "Moving", "Deleting", "Creating", "Renaming".
    static QString progressVerb(FileOperationType operation);
    // "Copying Files".
    static QString windowTitle(FileOperationType operation);
    // "Copying 3 items...", before the count of files is known.
    static QString initialTitle(FileOperationType operation, int itemCount);
    // "Copying 2 items (57 files)…"; the files are left out when they are as many as the items.
    static QString countedTitle(FileOperationType operation, int count, std::optional<int> fileCount);
    // "4:05" below an hour, "1:02:09" from an hour on.
    static QString formatElapsed(double seconds);

    ProgressMeter(FileOperationType operation, int itemCount, const Clock& clock);

    // Ends the preparing state and starts the bar again from 0.
    void setItemCount(int count, std::optional<int> fileCount, FileOperationType operation);
    void updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                        int filesCompleted, int filesTotal);
    // A preparing step (sizing, waiting for a slot); a fraction moves the bar
    // and counts as progress.
    void setPreflightStatus(const QString& text, std::optional<double> fraction);
    void setRetryStatus(const QString& text) { m_currentFile = text; }
    // Pausing twice or resuming while running changes nothing. Paused time
    // counts neither as elapsed, as a stall nor in the speed.
    void setPaused(bool paused);
    // The half-second beat: a stall drops the speed, and before any report
    // has moved the bar it brings the busy bar back.
    void tick();

    bool isPaused() const { return m_pausedAt.has_value(); }
    QString title() const { return m_title; }
    QString currentFile() const { return m_currentFile; }
    QString statusText() const;
    // Whether the indeterminate bar is up instead of the percentage.
    bool isBusy() const { return m_busy; }
    // 0 to 100.
    double barPercent() const { return m_barPercent; }
    double speedBytesPerSecond() const { return m_speed; }
    double activeElapsed() const;

private:
    double secondsSince(TimePoint then) const;

    const Clock& m_clock;
    QString m_title;
    QString m_currentFile;
    std::optional<QString> m_titleBeforePause;
    TimePoint m_startTime;
    qint64 m_lastBytesCompleted = 0;
    TimePoint m_lastBytesTimestamp;
    double m_speed = 0;
    qint64 m_latestBytesTotal = 0;
    int m_latestFilesCompleted = 0;
    int m_latestFilesTotal = 0;
    bool m_inPreflight = false;
    std::optional<TimePoint> m_pausedAt;
    double m_pausedTotal = 0;
    bool m_hasSpeedBaseline = false;
    double m_shownFraction = 0;
    int m_latestFilesCompletedShown = 0;
    bool m_busy = true;
    double m_barPercent = 0;
};
