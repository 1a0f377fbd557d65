#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The live figures of the debug overlay: frames per second over whole
// seconds of counted frames, the disk I/O rate between two samples of the
// process's cumulative byte count, and the text that shows them with the
// pane timings of PerfStats. Times are monotonic seconds, passed in so a
// test can give its own. GUI thread only.
class OverlayMeter
{
public:
    // Starts a new counting window; the rate reads as none until it ends.
    void startFrames(double now);
    void frameTick(double now);
    double measuredFps() const { return m_measuredFps; }

    // The bytes per second since the last sample; 0 for the first sample
    // and for one that could not be read. A sample no later than the last
    // keeps the last rate.
    double ioRate(const std::optional<quint64>& totalBytes, double now);

    // "FPS  59.9   MEM  42.0 MB   IO 1.5 KB/s" and the two lines of PerfStats::summary().
    QString text(double memoryMB, double ioRate) const;

    // "512 B", "1.5 KB", "3.0 MB", "1.0 GB", in powers of 1024.
    static QString formatRate(double bytesPerSecond);

    // The resident size in MB from the text of /proc/<pid>/statm; 0 when unreadable.
    static double residentMB(const QByteArray& statm, qint64 pageSize);
    // read_bytes plus write_bytes from the text of /proc/<pid>/io; none when absent.
    static std::optional<quint64> ioBytes(const QByteArray& io);

private:
    quint64 m_lastIOBytes = 0;
    double m_lastIOTime = 0;
    double m_ioBytesPerSec = 0;
    int m_frameCount = 0;
    double m_frameWindowStart = 0;
    double m_measuredFps = 0;
};
