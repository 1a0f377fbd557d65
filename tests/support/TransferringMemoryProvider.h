#pragma once

#include "TessalCore/core/FileTransferAbility.h"
#include "tests/support/FaultyMemoryProvider.h"

#include <QList>

#include <mutex>

namespace test {

// A memory provider with the file transfer ability, as a provider that is
// none of the built-in ones brings it: its own downloads and uploads, in
// pieces under the bound transfer token (see FaultyMemoryProvider), each
// recorded with the request it came with. A download arrives under its
// final name only once complete. Thread-safe.
class TransferringMemoryProvider : public FaultyMemoryProvider, public FileTransferAbility
{
public:
    struct Transfer
    {
        enum class Direction { download, upload } direction = Direction::download;
        // The provider's path.
        QString path;
        QString localPath;
        FileTransferRequest request;
    };

    void downloadToLocal(const QString& path, const QString& localPath,
                         const FileTransferRequest& request) override;
    void uploadFromLocal(const QString& localPath, const QString& path,
                         const FileTransferRequest& request) override;

    // Every transfer asked of the ability so far, in order.
    QList<Transfer> transfers() const;

private:
    void record(Transfer transfer);

    mutable std::mutex m_transfersMutex;
    QList<Transfer> m_transfers;
};

}  // namespace test
