#pragma once

#include "Quillmast/model/transfer/CrossProviderCopy.h"
#include "Quillmast/model/transfer/ItemTransfer.h"

class DiagnosticLog;
class TransferSettings;

// The move of one file or folder from one provider to another: the
// backend's own move, a local move when both ends have local paths, else a
// copy and then the removal of every source item whose copy is confirmed at
// the destination (a file of the expected size; an expected size of 0
// confirms only an empty file; a copy on this disk flushed to it first,
// since a copy leaves it in the cache). What cannot be confirmed stays, and the
// move throws partiallyCompleted naming it. Before a folder is copied to a
// volume that folds letter case (or to a server that normalises names),
// names that would land on one another are refused and nothing moves.
// Writes its route to the diagnostic log under "move". Blocking: runs on
// the transfer pool under the transfer's binding.
class CrossProviderMove
{
public:
    static inline const QString logCategory = QStringLiteral("move");
    static inline const QString fileNotConfirmed
        = QStringLiteral("The copy couldn\u2019t be confirmed at the destination, so the original was kept.");
    static inline const QString itemsNotConfirmed = QStringLiteral(
        "These items weren\u2019t confirmed at the destination, so they were left in place.");

    CrossProviderMove(const TransferSettings& settings, DiagnosticLog& log);

    void run(const ItemTransferRequest& request) const;

    // "“a” and “A” differ only in capital letters, ..."
    static QString clashMessage(const QString& first, const QString& second);
    // The same for two names a server that composes accents would merge.
    static QString normalizationClashMessage(const QString& first, const QString& second);

private:
    void moveFile(const ItemTransferRequest& request) const;
    void moveFolder(const ItemTransferRequest& request, const std::optional<QString>& destinationLocal) const;
    void refuseClashingNames(const TransferTree& tree, bool foldCase) const;
    QStringList removeConfirmed(const ItemTransferRequest& request, const TransferTree& source,
                                const TransferTree& copied) const;

    const TransferSettings& m_settings;
    DiagnosticLog& m_log;
    CrossProviderCopy m_copy;
};
