#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// Follows one batch session's output and turns it into (bytes done, files
// done) over the whole batch: sftp echoes each transfer command as it starts
// the file ("sftp> put ..."), then redraws its meter. The files-done count
// reaches the number of files only through finish(), after the session
// succeeded.
class SFTPBatchProgressTracker
{
public:
    using Report = std::function<void(qint64 bytesDone, int filesDone)>;

    // sizes: of every file, in batch order. report may be empty.
    SFTPBatchProgressTracker(std::vector<qint64> sizes, bool upload, Report report);

    // One output segment; called on the thread that reads sftp's output.
    void consume(const QString& segment);
    // Reports the whole batch as done.
    void finish() const;

private:
    const std::vector<qint64> m_sizes;
    const QString m_echoPrefix;
    const Report m_report;
    std::mutex m_mutex;
    int m_index = -1;
    qint64 m_finishedBytes = 0;
    qint64 m_currentBytes = 0;
};
