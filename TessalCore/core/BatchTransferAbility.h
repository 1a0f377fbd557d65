#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class TessalProvider;

// One file of a batch transfer.
struct BatchTransferFile
{
    // Upload: the local path; download: the provider's path.
    QString source;
    // Upload: the provider's path; download: the local path.
    QString destination;
    // As the caller knows it; used only for progress.
    qint64 size = 0;

    friend bool operator==(const BatchTransferFile&, const BatchTransferFile&) = default;
};

// An optional ability: a provider that moves many files one way in one
// session, far faster than one by one. Blocking; under the thread's
// transfer binding.
class BatchTransferAbility
{
public:
    using Progress = std::function<void(qint64 bytesDone, int filesDone)>;

    virtual ~BatchTransferAbility() = default;

    // Makes each folder of remoteDirectories in list order (one that cannot
    // be made, because it exists, is no failure), then moves every file;
    // the first failure ends the batch. Made even for an empty file list.
    virtual void transferFileBatch(bool upload, const QList<BatchTransferFile>& files,
                                   const QStringList& remoteDirectories, const Progress& progress)
        = 0;
};

// The provider's batch transfer ability, or null.
BatchTransferAbility* batchTransferAbility(TessalProvider& provider);
