#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"

#include <QString>

#include <functional>
#include <memory>

class SFTPProvider;
class TransferCancellationToken;

// A file or a whole folder from one SFTP server to another without staging
// it on this disk: each file goes the direct way between the servers when
// their route allows, else streams through this machine (see
// SFTPProvider::copyFile). A folder is listed whole first, then its folders
// are made on the destination, parents first, and its files copied in
// listing order; names travel as the source server lists them, and one
// that could climb or split a path ends the copy with invalidPath. The
// first failure ends the copy; what arrived stays. Blocking: runs on the
// transfer pool.
class ServerTreeCopy
{
public:
    ServerTreeCopy(SFTPProvider& source, SFTPProvider& destination);

    // Whether the two servers can copy between themselves: both connected
    // and running shell commands. Without that nothing here applies.
    bool isPossible() const;

    void copyFile(const QString& sourcePath, const QString& destinationPath, qint64 size,
                  const TransferProgressFunction& progress,
                  const std::shared_ptr<TransferCancellationToken>& token) const;
    void copyFolder(const QString& sourcePath, const QString& destinationPath,
                    const TransferProgressFunction& progress,
                    const std::shared_ptr<TransferCancellationToken>& token) const;

private:
    void copyOne(const QString& sourcePath, const QString& destinationPath, qint64 size,
                 const std::function<void(double)>& progress,
                 const std::shared_ptr<TransferCancellationToken>& token) const;

    SFTPProvider& m_source;
    SFTPProvider& m_destination;
};
