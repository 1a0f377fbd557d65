#pragma once

#include "Quillmast/model/transfer/ItemTransfer.h"
#include "Quillmast/model/transfer/ProviderTreeWalk.h"
#include "Quillmast/model/transfer/TransferDecisions.h"

#include <optional>

class FileTransferAbility;
class TransferSettings;

// The copy of one file or folder from one provider to another, by the first
// route that applies: inside one backend; the local file system when both
// ends have local paths; a provider's own upload or download (its
// FileTransferAbility; folders in batches where it has that ability, else
// walked file by file); a folder walk; between two servers that copy
// between themselves, the servers' own copy (ServerTreeCopy); else through
// a staging item on disk. Files stream in bounded pieces and arrive under
// their final name only once complete; a file between this disk and a
// provider resumes as the folder transfers' files do (SftpFileTransfer).
// Asks a provider only for abilities, never for its class. Decides no conflict
// and retries nothing; throws alreadyExists(destPath) when overwrite is
// false and the destination exists (and the error of a failed look, when it
// cannot be told), and every other failure as it came. Blocking: runs on
// the transfer pool under the transfer's binding, which alone cancels and
// paces it.
class CrossProviderCopy
{
public:
    explicit CrossProviderCopy(const TransferSettings& settings);

    void run(const ItemTransferRequest& request) const;

private:
    enum class Direction { upload, download };
    // A file goes straight between its provider and this disk, or is one
    // half of a copy staged here.
    enum class Leg { direct, staged };

    void copyLocally(const ItemTransferRequest& request, const QString& source,
                     const QString& destination) const;
    void copyFolder(const ItemTransferRequest& request, const std::optional<QString>& sourceLocal,
                    const std::optional<QString>& destinationLocal) const;
    // Every folder between the local disk and a provider with the transfer
    // ability goes through here: in batches where the provider has them,
    // else file by file.
    void transferFolder(Direction direction, const QString& localPath, const QString& remotePath,
                        TessalProvider& provider, FileTransferAbility& transfers,
                        const TransferProgressFunction& progress) const;
    void copyFile(const ItemTransferRequest& request, const std::optional<QString>& sourceLocal,
                  const std::optional<QString>& destinationLocal) const;
    void fetch(const ItemTransferRequest& request, const QString& localPath, Leg leg,
               const std::function<void(double)>& progress) const;
    void deliver(const ItemTransferRequest& request, const QString& localPath, Leg leg,
                 const std::function<void(double)>& progress) const;

    const TransferSettings& m_settings;
    TransferDecisions m_decisions;
    ProviderTreeWalk m_walk;
};
