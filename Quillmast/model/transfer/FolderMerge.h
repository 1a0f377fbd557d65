#pragma once

#include "Quillmast/model/alerts/FileOperationType.h"
#include "Quillmast/model/transfer/ItemTransfer.h"
#include "TessalCore/transfer/TransferScope.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class TransferConflictState;
class TransferMergeTally;
class UserDefaults;
class UserPrompter;

// One folder to merge into an existing folder of the same name.
struct FolderMergeRequest
{
    // The source folder.
    FileItem item;
    // The existing folder on the destination provider.
    QString destPath;
    std::shared_ptr<TessalProvider> sourceProvider;
    std::shared_ptr<TessalProvider> destProvider;
    // copy or move.
    FileOperationType operation = FileOperationType::copy;
    // The whole merge's progress: the fraction of totalBytes, files finished.
    TransferProgressFunction progress;
    // What the caller measured for the whole source folder.
    qint64 totalBytes = 0;
    // The destination is what an earlier attempt of this same move built:
    // each file there came from the source file of its name, which now
    // takes its place without a question.
    bool finishesMove = false;
};

// Brings a folder's entries into an existing folder one at a time: an entry
// with no counterpart is copied or moved whole, a real folder meeting a
// real folder is merged in turn, and every other clash is settled by the
// batch's remembered answers, the stored policies or the conflict question.
// The entries' transfers go through ItemTransfer. Runs on the GUI thread;
// the blocking provider calls run on the I/O pool. The transfer binding in
// force when the merge starts (TransferScope) is the merge's: its token
// pauses and cancels the merge between entries, and every entry's transfer
// and nested merge starts under it.
class FolderMerge
{
public:
    // Whether a destination folder treats names that differ only in letter case as one.
    using CaseFolding = std::function<bool(TessalProvider& provider, const QString& folder)>;

    FolderMerge(ItemTransfer& transfer, UserPrompter& prompter, UserDefaults& defaults,
                QObject* parentWindow = nullptr, CaseFolding foldsCase = defaultCaseFolding());

    // Returns when every entry was handled. Throws operationCancelled when
    // the bound token is cancelled between entries (entries handled before stay
    // as they are), TransferCancelledByUser on Cancel in the conflict
    // question, NameCollisionError before anything of a folder moves when
    // two of its entries would meet under one name, and otherwise the first
    // failure of a listing, a look-up or a transfer unchanged. state and
    // tally belong to the caller and must outlive the merge.
    QCoro::Task<> mergeFolder(FolderMergeRequest request, TransferConflictState& state,
                              TransferMergeTally& tally);

private:
    // What one source folder brings, read before any of it moves.
    struct FolderPlan
    {
        std::vector<FileItem> entries;
        // The keys of the names its entries take at the destination, which
        // a kept-both name must not take from a later entry.
        QSet<QString> reservedKeys;
        bool foldsCase = false;
    };
    // What is at an entry's destination.
    struct Existing
    {
        FileItem item;
        // False when it exists but its details could not be read.
        bool known = true;
    };
    struct Destination
    {
        QString path;
        std::optional<Existing> existing;
    };
    enum class Step { replace, keepBoth, skip };

    FolderPlan plan(const FolderMergeRequest& request) const;
    Destination destinationOf(const FileItem& entry, const FolderMergeRequest& request) const;
    static std::optional<Existing> lookUp(TessalProvider& provider, const QString& path,
                                          const FileItem& entry);

    static QCoro::Task<> checkpoint(std::shared_ptr<TransferCancellationToken> token);
    QCoro::Task<> mergeEntry(FileItem entry, const FolderMergeRequest& request, const FolderPlan& plan,
                             TransferConflictState& state, TransferMergeTally& tally,
                             TransferBinding binding);
    QCoro::Task<Step> settle(FileItem entry, Existing existing, const FolderMergeRequest& request,
                             TransferConflictState& state);
    QCoro::Task<> replaceEntry(FileItem entry, QString finalPath, const FolderMergeRequest& request,
                               TransferMergeTally& tally, TransferBinding binding);
    QCoro::Task<> transferEntry(FileItem entry, QString finalPath, bool overwrite,
                                const FolderMergeRequest& request, TransferMergeTally& tally,
                                TransferBinding binding);
    static QString uniqueName(TessalProvider& provider, const QString& folder, const QString& name,
                              const QSet<QString>& reservedKeys, bool foldsCase);
    static TransferProgressFunction entryProgress(const FileItem& entry, const FolderMergeRequest& request,
                                                  const TransferMergeTally& tally);
    static CaseFolding defaultCaseFolding();
    static double fraction(double bytes, qint64 totalBytes);
    static void countFile(const FileItem& entry, TransferMergeTally& tally);

    ItemTransfer& m_transfer;
    UserPrompter& m_prompter;
    UserDefaults& m_defaults;
    QPointer<QObject> m_parentWindow;
    CaseFolding m_foldsCase;
};
