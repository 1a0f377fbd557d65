/*
 * Turns sftp's output into a running position in the batch. An echoed transfer command moves on to
 * the next file, while a meter reading only updates the bytes of the file in hand. Echoes are
 * matched to sizes by order alone, so commands must run in the order of the sizes.
 */
#include "TessalCore/sftp/SFTPBatchProgressTracker.h"

#include "TessalCore/sftp/ProgressMeter.h"

#include <algorithm>
#include <numeric>

namespace {

QString trimmedOfBlanks(const QString& text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

SFTPBatchProgressTracker::SFTPBatchProgressTracker(std::vector<qint64> sizes, bool upload, Report report)
    : m_sizes(std::move(sizes))
    , m_echoPrefix(upload ? QStringLiteral("sftp> put ") : QStringLiteral("sftp> get "))
    , m_report(std::move(report))
{
}

void SFTPBatchProgressTracker::consume(const QString& segment)
{
    if (!m_report)
        return;
    qint64 bytesDone = 0;
    int filesDone = 0;
    {
        const std::lock_guard lock(m_mutex);
        const int count = int(m_sizes.size());
        if (trimmedOfBlanks(segment).startsWith(m_echoPrefix)) {
            // An echo past the last file (or of a batch of none) starts none:
            // only finish() counts the batch done.
            if (m_index + 1 >= count)
                return;
            // The next echo means the previous file is over, so its full size counts even without
            // a meter reading: sizes 100 and 50 give 100 bytes, 1 file.
            if (m_index >= 0)
                m_finishedBytes += m_sizes[size_t(m_index)];
            ++m_index;
            m_currentBytes = 0;
        } else {
            if (m_index < 0 || m_index >= count)
                return;
            const std::optional<qint64> meter = ProgressMeter::meterBytes(segment);
            if (!meter)
                return;
            // Capped so that a reading above the listed size cannot push the sum past the batch
            // total.
            m_currentBytes = std::min(*meter, m_sizes[size_t(m_index)]);
        }
        bytesDone = m_finishedBytes + m_currentBytes;
        filesDone = std::max(m_index, 0);
    }
    // Outside the lock: the receiver may take its time or call back in.
    m_report(bytesDone, filesDone);
}

void SFTPBatchProgressTracker::finish() const
{
    // Sums the sizes instead of the counters, so missed echoes don't matter.
    if (m_report)
        m_report(std::accumulate(m_sizes.begin(), m_sizes.end(), qint64(0)), int(m_sizes.size()));
}
