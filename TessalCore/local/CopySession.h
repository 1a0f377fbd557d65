#pragma once

#include "TessalCore/core/OperationProgress.h"
#include "TessalCore/local/FileStreamCopy.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>

// The shared state of one copy of one top item: the bytes and files done,
// the entries skipped and the progress reports. The streams of a folder
// copy update it from several threads, so every member is thread-safe and
// the progress callback never runs twice at once.
//
// A controlled session is the copy with progress: it honours the
// transfer's controls and collects the failures of entries below a folder.
// A plain session is the one-call item copy: no controls, no reports, and
// the first failure ends it.
class CopySession
{
public:
    struct SkippedEntry
    {
        QString path;
        QString reason;
    };

    static CopySession plain();
    CopySession(qint64 totalSize, ProgressCallback progress, FileStreamCopy::Controls controls);

    bool isControlled() const { return m_controls.has_value(); }
    // The controls of a controlled session, else null.
    const FileStreamCopy::Controls* controls() const { return m_controls ? &*m_controls : nullptr; }
    TransferCancellationToken* token() const;
    bool isCancelled() const;

    // A chunk of currentFile was written; reports.
    void addBytes(qint64 bytes, const QString& currentFile);
    // currentFile is complete; reports.
    void finishFile(const QString& currentFile);
    void skip(const QString& path, const QString& reason);

    QList<SkippedEntry> skippedEntries() const;

private:
    CopySession() = default;
    void report(const QString& currentFile);

    qint64 m_totalSize = 0;
    ProgressCallback m_progress;
    std::optional<FileStreamCopy::Controls> m_controls;
    std::mutex m_capGate;
    mutable std::mutex m_mutex;
    qint64 m_completedBytes = 0;
    int m_completedFiles = 0;
    QList<SkippedEntry> m_skippedEntries;
};
