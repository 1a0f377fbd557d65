/*
 * Parses tab-separated result lines into a running tally shared by the threads that deliver them.
 * record() does its parsing without the lock, updates m_result under it, and reports after
 * releasing it, so a callback may call result() or isEmpty() without deadlock. result() returns a
 * copy.
 */
#include "TessalCore/sftp/ExtractAccumulator.h"

#include <QStringList>

namespace {

QString trimmedBlanks(QString text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

}  // namespace

void ExtractAccumulator::record(const QString& line, int total,
                                const RemoteExtractProgressCallback& onProgress)
{
    // Trimming removes tabs at the ends too, so "OK" followed by a tab and no path shrinks to one
    // field and is ignored below.
    const QString trimmed = trimmedBlanks(line);
    if (trimmed.isEmpty())
        return;
    const QStringList fields = trimmed.split(QLatin1Char('\t'));
    if (fields.size() < 2)
        return;
    RemoteExtractProgress progress;
    progress.total = total;
    progress.lastArchive = fields[1];
    {
        const std::lock_guard lock(m_mutex);
        if (fields[0] == QLatin1String("OK")) {
            ++m_result.succeeded;
            progress.succeeded = true;
        } else if (fields[0] == QLatin1String("FAIL")) {
            // An empty error output loses its tab with the trimming.
            m_result.failed.append(
                {fields[1], fields.size() > 2 ? fields[2] : QStringLiteral("unknown error")});
        } else {
            return;
        }
        // Computed under the same lock as the update, so each counted line gets its own number:
        // three successes and one failure give 4. Callbacks from different threads may still run
        // out of order.
        progress.processed = m_result.succeeded + int(m_result.failed.size());
    }
    if (onProgress)
        onProgress(progress);
}

RemoteExtractResult ExtractAccumulator::result() const
{
    const std::lock_guard lock(m_mutex);
    return m_result;
}

bool ExtractAccumulator::isEmpty() const
{
    const std::lock_guard lock(m_mutex);
    return m_result.succeeded == 0 && m_result.failed.isEmpty();
}
