#pragma once

#include <QString>

#include <functional>

// Where an archive operation stands; made by the operations only.
struct ArchiveProgress
{
    // Text naming the current step.
    QString currentFile;
    int filesProcessed = 0;
    int totalFiles = 0;
    qint64 bytesProcessed = 0;
    qint64 totalBytes = 0;

    // Files done over files in the job; 0 without a positive total, and not
    // clamped to 1. The bytes do not count.
    double fractionCompleted() const
    {
        return totalFiles > 0 ? double(filesProcessed) / double(totalFiles) : 0.0;
    }
};

// Called from the operation's thread, never the GUI thread.
using ArchiveProgressCallback = std::function<void(const ArchiveProgress&)>;
