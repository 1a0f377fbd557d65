/*
 * Turns raw progress reports into what a progress panel displays: a title, a status line, a
 * smoothed speed and a bar that is either busy or a percentage. updateProgress() takes the figures
 * and stamps the last sign of progress; tick() compares that stamp with the clock to find stalls,
 * so it has to be called regularly. Preparing, pausing and resuming work on the same title, bar
 * and stamp, which is why the order of steps in these methods matters.
 */
#include "Quillmast/model/feedback/ProgressMeter.h"

#include "TessalCore/core/ByteCountFormatter.h"
#include "TessalCore/runtime/Clock.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMB = 1024 * 1024;

QString counted(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}  // namespace

const QList<ProgressMeter::ThrottleOption>& ProgressMeter::throttleOptions()
{
    static const QList<ThrottleOption> options{
        {QStringLiteral("Unlimited"), 0},        {QStringLiteral("1 MB/s"), kMB},
        {QStringLiteral("5 MB/s"), 5 * kMB},     {QStringLiteral("10 MB/s"), 10 * kMB},
        {QStringLiteral("50 MB/s"), 50 * kMB},   {QStringLiteral("100 MB/s"), 100 * kMB},
        {QStringLiteral("250 MB/s"), 250 * kMB},
    };
    return options;
}

// A cap that is not in the menu, such as 2 MB/s, gives none rather than the nearest option.
std::optional<int> ProgressMeter::throttleIndex(qint64 bytesPerSecond)
{
    const auto& options = throttleOptions();
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).bytesPerSecond == bytesPerSecond)
            return i;
    }
    return std::nullopt;
}

QString ProgressMeter::progressVerb(FileOperationType operation)
{
    switch (operation) {
    case FileOperationType::copy: return QStringLiteral("Copying");
    case FileOperationType::move: return QStringLiteral("Moving");
    case FileOperationType::delete_: return QStringLiteral("Deleting");
    case FileOperationType::mkdir: return QStringLiteral("Creating");
    case FileOperationType::rename: return QStringLiteral("Renaming");
    }
    return {};
}

QString ProgressMeter::windowTitle(FileOperationType operation)
{
    return progressVerb(operation) + QStringLiteral(" Files");
}

QString ProgressMeter::initialTitle(FileOperationType operation, int itemCount)
{
    return progressVerb(operation) + QLatin1Char(' ') + counted(itemCount, "item", "items")
        + QStringLiteral("...");
}

QString ProgressMeter::countedTitle(FileOperationType operation, int count, std::optional<int> fileCount)
{
    QString title = progressVerb(operation) + QLatin1Char(' ') + counted(count, "item", "items");
    if (fileCount && *fileCount != count)
        title += QStringLiteral(" (") + counted(*fileCount, "file", "files") + QLatin1Char(')');
    return title + QChar(0x2026);
}

// Fractions are cut off, not rounded: 245.9 becomes 245 and reads "4:05", and 3729 reads
// "1:02:09".
QString ProgressMeter::formatElapsed(double seconds)
{
    const qint64 s = qint64(seconds);
    if (s < 3600)
        return QString::asprintf("%d:%02d", int((s % 3600) / 60), int(s % 60));
    return QString::asprintf("%d:%02d:%02d", int(s / 3600), int((s % 3600) / 60), int(s % 60));
}

ProgressMeter::ProgressMeter(FileOperationType operation, int itemCount, const Clock& clock)
    : m_clock(clock)
    , m_title(initialTitle(operation, itemCount))
    , m_startTime(clock.now())
    , m_lastBytesTimestamp(m_startTime)
{
}

double ProgressMeter::secondsSince(TimePoint then) const
{
    return std::chrono::duration<double>(m_clock.now() - then).count();
}

void ProgressMeter::setItemCount(int count, std::optional<int> fileCount, FileOperationType operation)
{
    m_inPreflight = false;
    m_title = countedTitle(operation, count, fileCount);
    // updateProgress() only lets the shown fraction grow, so without this reset the new count
    // could not move the bar until it passed the old position.
    m_shownFraction = 0;
    m_barPercent = 0;
}

void ProgressMeter::updateProgress(const QString& currentFile, qint64 bytesCompleted, qint64 bytesTotal,
                                   int filesCompleted, int filesTotal)
{
    m_inPreflight = false;
    m_currentFile = currentFile;
    m_latestBytesTotal = bytesTotal;
    m_latestFilesCompleted = filesCompleted;
    m_latestFilesTotal = filesTotal;
    const int previousFilesCompleted = std::exchange(m_latestFilesCompletedShown, filesCompleted);

    const TimePoint now = m_clock.now();
    if (bytesCompleted != m_lastBytesCompleted) {
        const double dt = std::chrono::duration<double>(now - m_lastBytesTimestamp).count();
        // The first change in bytes only sets the baseline, as there is no earlier sample to
        // measure from. A dt of 0 would divide by zero.
        if (m_hasSpeedBaseline && dt > 0) {
            const double instant = double(bytesCompleted - m_lastBytesCompleted) / dt;
            // Smoothed so the figure does not jump: at 10 MB/s, a sample of 20 gives 0.4 * 20 +
            // 0.6 * 10 = 14. After a stall the speed is 0 and the next sample counts whole.
            m_speed = m_speed == 0 ? instant : 0.4 * instant + 0.6 * m_speed;
        } else if (!m_hasSpeedBaseline) {
            m_hasSpeedBaseline = true;
        }
        m_lastBytesCompleted = bytesCompleted;
        m_lastBytesTimestamp = now;
    } else if (filesCompleted != previousFilesCompleted) {
        // A finished file is progress too, though no byte moved.
        m_lastBytesTimestamp = now;
    }

    const double byteFraction = bytesTotal < 1 ? 0 : double(bytesCompleted) / double(bytesTotal);
    const double fileFraction = filesTotal < 1 ? 0 : double(filesCompleted) / double(filesTotal);
    // The larger share wins, so many tiny files still move the bar: 30 of 100 bytes but 5 of 10
    // files gives 0.5.
    const double candidate = std::min(std::max(byteFraction, fileFraction), 1.0);
    // The bar does not go back here when a total grows, and a share of 0 leaves the busy bar up.
    if (candidate > m_shownFraction) {
        m_shownFraction = candidate;
        m_busy = false;
        m_barPercent = candidate * 100;
    }
}

void ProgressMeter::setPreflightStatus(const QString& text, std::optional<double> fraction)
{
    m_inPreflight = true;
    m_title = text;
    m_currentFile.clear();
    // m_shownFraction stays untouched, so tick() may still return to the busy bar when the
    // preparation stalls.
    if (fraction) {
        m_busy = false;
        m_barPercent = *fraction * 100;
        m_lastBytesTimestamp = m_clock.now();
    }
}

void ProgressMeter::setPaused(bool paused)
{
    if (paused == isPaused())
        return;
    const TimePoint now = m_clock.now();
    if (paused) {
        m_pausedAt = now;
        m_busy = false;
        m_speed = 0;
        m_titleBeforePause = m_title;
        m_title = QStringLiteral("Paused \u2014 ") + m_title;
        return;
    }
    m_pausedTotal += std::chrono::duration<double>(now - *m_pausedAt).count();
    m_pausedAt.reset();
    // Without the new stamp the next tick() could take the pause for a stall; without dropping the
    // baseline the next speed sample would span the pause.
    m_lastBytesTimestamp = now;
    m_hasSpeedBaseline = false;
    // A title the owner set meanwhile stays.
    if (m_title == QStringLiteral("Paused \u2014 ") + m_titleBeforePause.value_or(QString()))
        m_title = *m_titleBeforePause;
    m_titleBeforePause.reset();
}

void ProgressMeter::tick()
{
    if (isPaused() || secondsSince(m_lastBytesTimestamp) < stallThreshold)
        return;
    m_speed = 0;
    // Only while no report has moved the bar: a preparing fraction does not count.
    if (m_shownFraction == 0 && !m_busy)
        m_busy = true;
}

double ProgressMeter::activeElapsed() const
{
    // With 100 s since the start, 20 s of finished pauses and a current pause 10 s old, 70 s
    // remain.
    double elapsed = secondsSince(m_startTime) - m_pausedTotal;
    if (m_pausedAt)
        elapsed -= secondsSince(*m_pausedAt);
    // The clock is read separately for each term, so a pause right at the start could come out
    // just below zero.
    return std::max(elapsed, 0.0);
}

QString ProgressMeter::statusText() const
{
    const QString elapsed = QStringLiteral("elapsed ") + formatElapsed(activeElapsed());
    if (m_inPreflight)
        return elapsed;
    QStringList parts{
        QString::number(m_latestFilesCompleted) + QLatin1Char('/') + QString::number(m_latestFilesTotal)
            + QStringLiteral(" files"),
        formatByteCount(m_lastBytesCompleted) + QStringLiteral(" / ") + formatByteCount(m_latestBytesTotal),
        elapsed,
    };
    // The pause is tested first, since a report arriving during it may set a speed again.
    if (isPaused())
        parts.append(QStringLiteral("Paused"));
    else if (m_speed > 0)
        parts.append(formatByteCount(qint64(std::trunc(m_speed))) + QStringLiteral("/s"));
    return parts.join(QStringLiteral(" | "));
}
