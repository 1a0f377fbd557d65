#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Keeps one file up to date with contents that change in bursts, on a thread
// of its own. A change only notes that the file is stale; the thread asks for
// the newest contents once the changes have rested for the delay, and while
// they keep coming at the latest a few delays after the first unwritten one,
// so a crash loses at most that short while. Each write replaces the file
// atomically (see replaceAtomically), and writes run one after another, each
// with contents taken after the previous write began, so the file never goes
// back to older contents. Temporary files that a killed writer left beside
// the file are removed when the thread starts. Thread-safe.
class CoalescingFileWriter
{
public:
    // The file's newest contents, asked for on the writer's thread just
    // before each write.
    using Contents = std::function<QByteArray()>;
    // Puts the contents in place of the file; throws TessalError on failure.
    using Replace = std::function<void(const QString& filePath, const QByteArray& contents)>;

    CoalescingFileWriter(QString filePath, std::chrono::milliseconds delay, Contents contents,
                         Replace replace = replaceAtomically);
    // Writes what is still unwritten, then ends its thread.
    ~CoalescingFileWriter();
    CoalescingFileWriter(const CoalescingFileWriter&) = delete;
    CoalescingFileWriter& operator=(const CoalescingFileWriter&) = delete;

    // The contents changed and the file is to follow.
    void markChanged();
    // Writes at once and returns when every change marked before the call
    // is on disk, or its write failed (a warning names the file).
    void flush();
    // How many writes were made, failed ones included.
    qint64 writeCount() const;

    // Writes a sibling temporary file of mode 0600, syncs it and renames it
    // over filePath, then syncs the folder, making missing folders first.
    // Throws TessalError naming filePath.
    static void replaceAtomically(const QString& filePath, const QByteArray& contents);

private:
    using SteadyClock = std::chrono::steady_clock;

    void run();
    bool isDue(SteadyClock::time_point now) const;
    void write();

    const QString m_filePath;
    const std::chrono::milliseconds m_delay;
    const Contents m_contents;
    const Replace m_replace;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    // Changes are counted; a write covers the count it began with.
    quint64 m_changes = 0;
    quint64 m_writtenChanges = 0;
    // The count a flush waits for; written without waiting for the delay.
    quint64 m_flushGoal = 0;
    std::optional<SteadyClock::time_point> m_firstUnwritten;
    SteadyClock::time_point m_lastChange;
    qint64 m_writeCount = 0;
    bool m_stopping = false;
    // Last, so it starts once everything it reads is made.
    std::thread m_thread;
};
