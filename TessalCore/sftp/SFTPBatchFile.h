#pragma once

#include <QString>

// One file of a batch transfer.
struct SFTPBatchFile
{
    // Upload: the local path; download: the remote path.
    QString source;
    // Upload: the remote path; download: the local path.
    QString destination;
    // As the caller knows it; used only for progress.
    qint64 size = 0;

    friend bool operator==(const SFTPBatchFile&, const SFTPBatchFile&) = default;
};
