#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"

#include <QString>

#include <functional>

class PeerCopyAbility;
class TessalProvider;

// A file or a whole folder from one server to another without staging it
// on this disk: each file goes through the source's peer copy ability (two
// SFTP servers: the direct way between them when their route allows, else
// streamed through this machine; see SFTPProvider::copyFile). A folder is listed whole first, then its
// folders are made on the destination, parents first, and its files copied in listing order; names travel as
// the source server lists them, and one that could climb or split a path ends the copy with invalidPath. The
// first failure ends the copy; what arrived stays. Blocking: runs on the
// transfer pool, stopped by the bound transfer token.
class ServerTreeCopy
{
public:
    ServerTreeCopy(TessalProvider& source, PeerCopyAbility& sourceCopies, TessalProvider& destination);

    // Whether the two servers can copy between themselves (for two SFTP
    // servers: both connected and running shell commands). Without that
    // nothing here applies.
    bool isPossible() const;

    void copyFile(const QString& sourcePath, const QString& destinationPath, qint64 size,
                  const TransferProgressFunction& progress) const;
    void copyFolder(const QString& sourcePath, const QString& destinationPath,
                    const TransferProgressFunction& progress) const;

private:
    void copyOne(const QString& sourcePath, const QString& destinationPath, qint64 size,
                 const std::function<void(double)>& progress) const;

    TessalProvider& m_source;
    PeerCopyAbility& m_sourceCopies;
    TessalProvider& m_destination;
};
