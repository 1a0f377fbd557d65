/*
 * Turns raw samples into the figures of the overlay. Frame ticks are counted until at least a
 * second has passed, and the I/O rate comes from the difference between two cumulative counts, so
 * both keep state between calls. The static functions keep none: they parse the process's /proc
 * text and format rates.
 */
#include "Quillmast/model/feedback/OverlayMeter.h"

#include "Quillmast/model/feedback/PerfStats.h"

#include <QByteArrayList>

void OverlayMeter::startFrames(double now)
{
    m_frameCount = 0;
    m_frameWindowStart = now;
    m_measuredFps = 0;
}

void OverlayMeter::frameTick(double now)
{
    ++m_frameCount;
    const double elapsed = now - m_frameWindowStart;
    if (elapsed >= 1.0) {
        // Divides by the time really passed, as the window ends at the first tick after a full
        // second: 61 ticks in 1.02 s give 59.8.
        m_measuredFps = m_frameCount / elapsed;
        m_frameCount = 0;
        m_frameWindowStart = now;
    }
}

double OverlayMeter::ioRate(const std::optional<quint64>& totalBytes, double now)
{
    if (!totalBytes)
        return 0;
    double rate = 0;
    // Zero marks that no sample has been taken yet.
    if (m_lastIOTime != 0) {
        // Returns without storing the sample, which avoids dividing by zero; the next rate is
        // still measured from the older sample.
        if (now - m_lastIOTime <= 0)
            return m_ioBytesPerSec;
        // A counter that went backwards (another process's numbers) is no negative rate.
        const quint64 grown = *totalBytes >= m_lastIOBytes ? *totalBytes - m_lastIOBytes : 0;
        // 3072 more bytes after 2 s give 1536, shown as "1.5 KB/s".
        m_ioBytesPerSec = double(grown) / (now - m_lastIOTime);
        rate = m_ioBytesPerSec;
    }
    m_lastIOBytes = *totalBytes;
    m_lastIOTime = now;
    return rate;
}

QString OverlayMeter::text(double memoryMB, double ioRate) const
{
    const QString io = ioRate > 0 ? formatRate(ioRate) + QStringLiteral("/s") : QStringLiteral("\u2014");
    // Both forms fill five characters, so the columns behind do not shift while the rate stays
    // below 1000.
    const QString fps
        = m_measuredFps > 0 ? QString::asprintf("%5.1f", m_measuredFps) : QStringLiteral("  \u2014  ");
    return QStringLiteral("FPS %1   MEM %2 MB   IO %3\n").arg(fps, QString::asprintf("%5.1f", memoryMB), io)
        + PerfStats::summary();
}

QString OverlayMeter::formatRate(double r)
{
    if (r >= 1073741824.0)
        return QString::asprintf("%.1f GB", r / 1073741824.0);
    if (r >= 1048576.0)
        return QString::asprintf("%.1f MB", r / 1048576.0);
    if (r >= 1024.0)
        return QString::asprintf("%.1f KB", r / 1024.0);
    return QString::asprintf("%.0f B", r);
}

double OverlayMeter::residentMB(const QByteArray& statm, qint64 pageSize)
{
    const QByteArrayList fields = statm.simplified().split(' ');
    bool ok = false;
    // The second field counts resident pages: 10752 pages of 4096 bytes are 42 MB.
    const qint64 pages = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
    return ok && pages >= 0 ? double(pages) * double(pageSize) / 1048576.0 : 0;
}

std::optional<quint64> OverlayMeter::ioBytes(const QByteArray& io)
{
    std::optional<quint64> read;
    std::optional<quint64> written;
    for (const QByteArray& line : io.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        bool ok = false;
        const quint64 value = line.mid(colon + 1).trimmed().toULongLong(&ok);
        // The whole key is compared, so "cancelled_write_bytes" is not taken for "write_bytes".
        if (ok && key == "read_bytes")
            read = value;
        else if (ok && key == "write_bytes")
            written = value;
    }
    if (!read || !written)
        return std::nullopt;
    return *read + *written;
}
