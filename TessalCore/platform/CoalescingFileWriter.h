#pragma once

#include "TessalCore/core/TessalError.h"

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
// the file are removed when the thread starts. After a failed write the
// changes stay unwritten and are tried again a while later, so they reach
// the file once it can be written (a full disk has room again). Thread-safe.
class CoalescingFileWriter
{
public:
    // The file's newest contents, asked for on the writer's thread just
    // before each write.
    using Contents = std::function<QByteArray()>;
    // Puts the contents in place of the file; throws TessalError on failure.
    using Replace = std::function<void(const QString& filePath, const QByteArray& contents)>;
    // Told on the writer's thread when writes start to fail, with the first
    // failure's error, and when one succeeds again, with none.
    using Trouble = std::function<void(const std::optional<TessalError>& failure)>;

    CoalescingFileWriter(QString filePath, std::chrono::milliseconds delay, Contents contents,
                         Replace replace = replaceAtomically, Trouble trouble = {});
    // Writes what is still unwritten, then ends its thread.
    ~CoalescingFileWriter();
    CoalescingFileWriter(const CoalescingFileWriter&) = delete;
    CoalescingFileWriter& operator=(const CoalescingFileWriter&) = delete;

    // The contents changed and the file is to follow.
    void markChanged();
    // Writes at once and returns when every change marked before the call
    // is on disk, or a write begun after the call failed (a warning names
    // the file).
    void flush();
    // How many writes were made, failed ones included.
    qint64 writeCount() const;

    // Writes a sibling temporary file of mode 0600, syncs it and renames it
    // over filePath, then syncs the folder, making missing folders first.
    // Throws TessalError naming filePath.
    static void replaceAtomically(const QString& filePath, const QByteArray& contents);
    // The same, its failure returned in the system's own words.
    static std::optional<PlatformError> tryReplaceAtomically(const QString& filePath,
                                                             const QByteArray& contents);

private:
    using SteadyClock = std::chrono::steady_clock;

    void run();
    // How long the changes wait after a failed write before the next try.
    std::chrono::milliseconds retryDelay() const;
    bool isDue(SteadyClock::time_point now) const;
    SteadyClock::time_point dueTime() const;
    // The failure of the write, or none.
    std::optional<TessalError> write();
    void noteOutcome(const std::optional<TessalError>& failure);

    const QString m_filePath;
    const std::chrono::milliseconds m_delay;
    const Contents m_contents;
    const Replace m_replace;
    const Trouble m_trouble;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    // Changes are counted; a write covers the count it began with.
    quint64 m_changes = 0;
    quint64 m_writtenChanges = 0;
    // A flush waits for the next write, made without waiting for the delay.
    bool m_flushWanted = false;
    std::optional<SteadyClock::time_point> m_firstUnwritten;
    SteadyClock::time_point m_lastChange;
    // Set while the last write failed: the next waits for it.
    std::optional<SteadyClock::time_point> m_retryAt;
    qint64 m_writeCount = 0;
    bool m_writing = false;
    bool m_stopping = false;
    // Whether the last write failed; the writer's thread alone reads it.
    bool m_failing = false;
    // Last, so it starts once everything it reads is made.
    std::thread m_thread;
};
