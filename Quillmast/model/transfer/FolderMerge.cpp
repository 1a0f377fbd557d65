/*
 * Walks a source folder as a chain of coroutines: mergeFolder plans the folder, then hands its
 * entries one by one to mergeEntry, which transfers the entry, starts a nested merge or has settle
 * decide the clash. Each step is awaited before the next begins, so the nested merges can share
 * one conflict state and one tally without locks. The tally gathers what was created, moved and
 * trashed, along with the bytes and files that progress is computed from. The first exception ends
 * the whole walk, and what was already transferred stays in the tally.
 */
#include "Quillmast/model/transfer/FolderMerge.h"

#include "Quillmast/model/alerts/ConflictResolution.h"
#include "Quillmast/model/alerts/ConflictResolutionDialog.h"
#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/async/Background.h"
#include "Quillmast/model/batch/TransferConflictState.h"
#include "Quillmast/model/transfer/FolderRemoval.h"
#include "Quillmast/model/transfer/NameCollisionError.h"
#include "Quillmast/model/transfer/NameCollisions.h"
#include "Quillmast/model/transfer/ReplacedItemTrash.h"
#include "Quillmast/model/transfer/TransferCancelledByUser.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/transfer/TransferLog.h"
#include "Quillmast/model/transfer/TransferMergeTally.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <algorithm>

using Action = TransferConflictState::Action;
using Outcome = TransferConflictState::Outcome;

namespace {

// Starts a transfer or a nested merge under binding, which it reads as it
// starts; a scope never spans a co_await, where other work of the GUI
// thread would run under it.
template <typename Start> auto startUnder(const TransferBinding& binding, Start start)
{
    // The scope ends when this function returns, though the task may still be running. That is
    // enough, because a QCoro task runs at once up to its first suspension and has read the
    // binding by then.
    const TransferScope scope(binding);
    return start();
}

bool isRealFolder(const FileItem& item)
{
    return item.isDirectory() && !item.isSymlink();
}

// A real folder against a link to a folder: inside a merge, replacing would
// swap a folder and what it holds for a link, or the reverse.
bool linkMeetsRealFolder(const FileItem& arriving, const FileItem& existing)
{
    return arriving.isDirectory() && existing.isDirectory() && arriving.isSymlink() != existing.isSymlink();
}

// Two items of which one can take the place of the other unasked when the
// other was copied from it: neither a real folder, both links or both not.
bool isSameKindOfFile(const FileItem& arriving, const FileItem& existing)
{
    return !isRealFolder(arriving) && !isRealFolder(existing) && arriving.isSymlink() == existing.isSymlink();
}

// What exists at a path whose details could not be read.
FileItem placeholder(const FileItem& entry, const QString& path)
{
    // Only the existence of the item is certain, so its name and kind are borrowed from the
    // arriving entry. The dates are filler, and settle passes no existing date to the conflict
    // rules for such an item.
    FileItem item;
    item.setName(entry.name());
    item.setPath(path);
    item.setDirectory(entry.isDirectory());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item.setModificationDate(now);
    item.setCreationDate(now);
    item.setPosixPermissions(0644);
    return item;
}

// Every failure becomes an empty result, and the caller chooses what to use instead: lookUp takes
// a placeholder, settle the entry as it was listed.
std::optional<FileItem> freshDetails(TessalProvider& provider, const QString& path)
{
    try {
        return provider.stat(path);
    } catch (...) {
        qCDebug(lcTransfer) << "taken as absent:" << path << UserFacingError::ofCurrent().description;
        return std::nullopt;
    }
}

}  // namespace

// The transfer, prompter and defaults are held by reference and must outlive every merge started
// here. The parent window is held in a QPointer, which becomes null if the window is destroyed
// during a merge.
FolderMerge::FolderMerge(ItemTransfer& transfer, UserPrompter& prompter, UserDefaults& defaults,
                         QObject* parentWindow, CaseFolding foldsCase)
    : m_transfer(transfer)
    , m_prompter(prompter)
    , m_defaults(defaults)
    , m_parentWindow(parentWindow)
    , m_foldsCase(std::move(foldsCase))
{
}

FolderMerge::CaseFolding FolderMerge::defaultCaseFolding()
{
    return &NameCollisions::foldsCase;
}

QCoro::Task<> FolderMerge::mergeFolder(FolderMergeRequest request, TransferConflictState& state,
                                       TransferMergeTally& tally)
{
    // Read before the first co_await: after a suspension, the current binding could belong to
    // other work of the GUI thread. It is then passed down by value.
    const TransferBinding binding = TransferScope::current();
    auto planning = onIoPool([this, request] { return plan(request); });
    const FolderPlan folder = co_await planning;
    // An exception from an entry leaves the loop and skips the removal below, so the source folder
    // stays with whatever was not handled.
    for (const FileItem& entry : folder.entries)
        co_await mergeEntry(entry, request, folder, state, tally, binding);
    // A nested merge has already tried to remove its own source folder by now, so a parent whose
    // entries have all moved can be found empty here.
    if (request.operation == FileOperationType::move) {
        // A source folder that still holds skipped entries stays, silently.
        auto removing = onIoPool([provider = request.sourceProvider, path = request.item.path()] {
            return FolderRemoval::removeFolderIfEmpty(*provider, path);
        });
        co_await removing;
    }
}

// Runs on the I/O pool and changes nothing on either side. It reads the whole listing first, so
// the set of entries is fixed before the first transfer.
FolderMerge::FolderPlan FolderMerge::plan(const FolderMergeRequest& request) const
{
    FolderPlan folder;
    folder.entries = request.sourceProvider->ls(request.item.path(), true).drain();
    const TransferSettings settings(m_defaults);
    QStringList names;
    QStringList destinationNames;
    for (const FileItem& entry : folder.entries) {
        names.append(entry.name());
        destinationNames.append(
            settings.uploadName(entry.name(), *request.sourceProvider, *request.destProvider));
    }
    // Two entries meeting under one name would leave only the one handled
    // last, so that is found before any of them moves.
    folder.foldsCase = m_foldsCase(*request.destProvider, request.destPath);
    // The names are compared as they will be at the destination, not as they are in the source.
    // With case folded, "A.txt" and "a.txt" collide; without folding, both may go.
    const QList<QStringList> collisions = NameCollisions::find(names, destinationNames, folder.foldsCase);
    if (!collisions.isEmpty())
        throw NameCollisionError(request.item.path(), collisions.first(), request.destPath);
    for (const QString& name : std::as_const(destinationNames))
        folder.reservedKeys.insert(NameCollisions::key(name, folder.foldsCase));
    return folder;
}

FolderMerge::Destination FolderMerge::destinationOf(const FileItem& entry,
                                                    const FolderMergeRequest& request) const
{
    // The path is built from the name the entry takes at the destination, which can differ from
    // its source name. Looking up the source name could miss an item that the transfer would land
    // on.
    const QString name = TransferSettings(m_defaults)
                             .uploadName(entry.name(), *request.sourceProvider, *request.destProvider,
                                         request.destPath, true);
    const QString path = LocalPath::child(request.destPath, name);
    return {path, lookUp(*request.destProvider, path, entry)};
}

// There are three outcomes: empty when nothing is there, an item with its details, or a
// placeholder with known set to false. An uncertain answer throws.
std::optional<FolderMerge::Existing> FolderMerge::lookUp(TessalProvider& provider, const QString& path,
                                                         const FileItem& entry)
{
    const Existence existence = provider.existence(path);
    if (existence.isNo())
        return std::nullopt;
    // Neither there nor absent for certain: transferring could overwrite
    // what the failed look did not see, so the item stops here.
    if (existence.isUnknown())
        throw *existence.error;
    // Existence is already established here, so unreadable details must not count as absence, or
    // the entry would be transferred as if the path were free.
    if (const std::optional<FileItem> details = freshDetails(provider, path))
        return Existing{*details, true};
    return Existing{placeholder(entry, path), false};
}

// The token is taken by value, so both the coroutine and the waiting job keep it alive. A merge
// without a token can be neither paused nor cancelled here.
QCoro::Task<> FolderMerge::checkpoint(std::shared_ptr<TransferCancellationToken> token)
{
    if (!token)
        co_return;
    if (token->isPaused()) {
        // The wait blocks its thread, so it is done on the pool and the GUI thread stays free.
        auto waiting = onIoPool([token] { token->waitWhilePaused(); });
        co_await waiting;
    }
    // Tested after the wait, so that a cancel given during a pause takes effect before the next
    // entry starts.
    if (token->isCancelled())
        throw TessalError::operationCancelled();
}

// Tries the cases from the simplest to the one that may need a question: a free path, two real
// folders, a file left by an earlier attempt at this move, and then a clash for settle.
QCoro::Task<> FolderMerge::mergeEntry(FileItem entry, const FolderMergeRequest& request,
                                      const FolderPlan& plan, TransferConflictState& state,
                                      TransferMergeTally& tally, TransferBinding binding)
{
    co_await checkpoint(binding.token);
    auto finding = onIoPool([this, entry, request] { return destinationOf(entry, request); });
    const Destination destination = co_await finding;
    if (!destination.existing) {
        co_await transferEntry(entry, destination.path, false, request, tally, binding);
        co_return;
    }
    const Existing existing = *destination.existing;
    if (isRealFolder(entry) && isRealFolder(existing.item)) {
        // The copy keeps the operation, the progress function, totalBytes and finishesMove. With
        // the shared tally, the nested merge therefore reports against the same total as its
        // parent.
        FolderMergeRequest nested = request;
        nested.item = entry;
        nested.destPath = destination.path;
        // mergeFolder takes its binding from the current scope, so it has to be started under this
        // one, or the nested merge would miss the token. Capturing by reference is sound because
        // startUnder calls the lambda before it returns.
        auto merging = startUnder(binding, [&] { return mergeFolder(std::move(nested), state, tally); });
        co_await merging;
        co_return;
    }
    // Must come before settle, or finishing an interrupted move would ask about each file that the
    // earlier attempt had already copied.
    if (request.finishesMove && isSameKindOfFile(entry, existing.item)) {
        co_await transferEntry(entry, destination.path, true, request, tally, binding);
        co_return;
    }
    auto settling = settle(entry, existing, request, state);
    switch (co_await settling) {
    case Step::replace: co_await replaceEntry(entry, destination.path, request, tally, binding); break;
    case Step::keepBoth: {
        auto naming = onIoPool([provider = request.destProvider, folder = request.destPath,
                                name = entry.name(), reserved = plan.reservedKeys, folds = plan.foldsCase] {
            return uniqueName(*provider, folder, name, reserved, folds);
        });
        const QString name = co_await naming;
        // The name was just found free, so overwrite is false, and a copy is recorded as created,
        // which lets undo remove it.
        co_await transferEntry(entry, LocalPath::child(request.destPath, name), false, request, tally,
                               binding);
        break;
    }
    // A skipped file still counts as done. Otherwise the progress could not reach the total, which
    // was measured for the whole source folder.
    case Step::skip: countFile(entry, tally); break;
    }
}

// Looks for an answer in a fixed order: the standing answer of the batch, then the stored policy
// for files or folders, then the question. Returns what mergeEntry is to do, and throws when the
// outcome is cancel.
QCoro::Task<FolderMerge::Step> FolderMerge::settle(FileItem entry, Existing existing,
                                                   const FolderMergeRequest& request,
                                                   TransferConflictState& state)
{
    // Links to folders count as folders here. Two real folders were already merged by mergeEntry,
    // so when this is true at least one side is a link.
    const bool bothFolders = entry.isDirectory() && existing.item.isDirectory();
    const TransferSettings settings(m_defaults);
    std::optional<Action> answer = state.standingAnswer(bothFolders);
    if (!answer) {
        answer = bothFolders ? TransferConflictState::policyAnswer(settings.folderConflictPolicy())
                             : TransferConflictState::policyAnswer(settings.fileConflictPolicy());
    }
    // Nor does a standing answer or a policy swap a real folder for a link.
    if (answer
        && (TransferConflictState::replacesAnotherKind(*answer, entry, existing.item)
            || (TransferConflictState::replaces(*answer) && linkMeetsRealFolder(entry, existing.item))))
        answer.reset();

    FileItem arriving = entry;
    // The listing may be out of date, so the source file is read again, but only where it matters:
    // when the user will see its details or the dates will be compared. If that fails, or a folder
    // is now there, the listed entry is used.
    if (!entry.isDirectory() && (!answer || *answer == Action::replaceIfNewer)) {
        auto reading = onIoPool([provider = request.sourceProvider, path = entry.path()] {
            return freshDetails(*provider, path);
        });
        const std::optional<FileItem> fresh = co_await reading;
        if (fresh && !fresh->isDirectory())
            arriving = *fresh;
    }
    const std::optional<QDateTime> arrivingDate = arriving.modificationDate();
    // The date of a placeholder is the moment it was made. Compared as a real date, it would make
    // nearly every arriving file look older than what it meets.
    const std::optional<QDateTime> existingDate
        = existing.known ? std::optional(existing.item.modificationDate()) : std::nullopt;

    Outcome outcome;
    if (answer) {
        outcome = state.evaluate(*answer, bothFolders, arrivingDate, existingDate);
    } else {
        auto asking = ConflictResolutionDialog::showConflict(
            m_prompter, arriving, existing.item, request.operation, m_parentWindow, request.destProvider);
        const ConflictResolution resolution = co_await asking;
        outcome = state.answer(resolution, bothFolders, arrivingDate, existingDate);
        // Needed only after the question, since a standing answer or policy that would replace a
        // real folder with a link was dropped above.
        if (outcome == Outcome::merge && entry.isSymlink() && isRealFolder(existing.item)) {
            // Inside a merge, merging replaces; a link must not take the
            // place of a real folder and what it holds, so the folder stays.
            ++state.silentlySkipped;
            co_return Step::skip;
        }
    }
    switch (outcome) {
    // Both lead to a replacement, because two real folders, the only pair with contents to merge,
    // never get this far.
    case Outcome::replace:
    case Outcome::merge: co_return Step::replace;
    case Outcome::keepBoth: co_return Step::keepBoth;
    case Outcome::skip: co_return Step::skip;
    case Outcome::cancel: break;
    }
    // Reached on cancel only. The exception passes through every enclosing merge, so the entries
    // that remain at all levels are left alone.
    throw TransferCancelledByUser();
}

// Replaces what is at finalPath. On a local destination the old item is set aside first and put
// back if the transfer fails; on others the transfer itself overwrites.
QCoro::Task<> FolderMerge::replaceEntry(FileItem entry, QString finalPath, const FolderMergeRequest& request,
                                        TransferMergeTally& tally, TransferBinding binding)
{
    if (!TransferDecisions::isLocalProvider(*request.destProvider)) {
        co_await transferEntry(entry, finalPath, true, request, tally, binding);
        co_return;
    }
    // The replaced entry waits in the Trash, where undo finds it; when it
    // cannot go there, it is not replaced.
    auto trashing = onIoPool([finalPath] { return ReplacedItemTrash::setAside(finalPath); });
    const std::optional<TrashedItem> setAside = co_await trashing;
    if (!setAside) {
        co_await transferEntry(entry, finalPath, true, request, tally, binding);
        co_return;
    }
    // C++ does not allow co_await inside a catch block, and putting the old item back has to be
    // awaited, so the exception is kept here and thrown again at the end.
    std::exception_ptr failure;
    try {
        // The old item has left the path, so overwrite is false. A copy is then recorded as
        // created, and undo can remove it as well as bring back the trashed item.
        co_await transferEntry(entry, finalPath, false, request, tally, binding);
    } catch (...) {
        failure = std::current_exception();
    }
    bool putBack = false;
    if (failure) {
        auto restoring = onIoPool([request, entry, setAside = *setAside] {
            try {
                return ReplacedItemTrash::putBack(*request.sourceProvider, *request.destProvider,
                                                  entry.path(), setAside,
                                                  request.operation == FileOperationType::copy);
            } catch (...) {
                qCDebug(lcTransfer) << "not put back:" << entry.path()
                                    << UserFacingError::ofCurrent().description;
                // An error here must not hide the one that stopped the transfer, so it is logged
                // and becomes a plain false.
                return false;
            }
        });
        putBack = co_await restoring;
    }
    // The old item is still in the Trash both after a successful transfer and after a failed
    // restore, and in both cases it is recorded so that undo can find it.
    if (!putBack)
        tally.trashed.append(*setAside);
    if (failure)
        std::rethrow_exception(failure);
}

// The one place where entries are handed to ItemTransfer. The tally is updated only after the
// transfer was awaited, so an entry that failed is not recorded as moved, created or counted.
QCoro::Task<> FolderMerge::transferEntry(FileItem entry, QString finalPath, bool overwrite,
                                         const FolderMergeRequest& request, TransferMergeTally& tally,
                                         TransferBinding binding)
{
    ItemTransferRequest transfer{entry,
                                 finalPath,
                                 request.sourceProvider,
                                 request.destProvider,
                                 overwrite,
                                 request.progress ? entryProgress(entry, request, tally)
                                                  : TransferProgressFunction{},
                                 entry.isDirectory() ? 0 : entry.size()};
    if (request.operation == FileOperationType::move) {
        auto moving
            = startUnder(binding, [&] { return m_transfer.performCrossProviderMove(std::move(transfer)); });
        co_await moving;
        tally.moved.append({entry.path(), finalPath});
    } else {
        auto copying
            = startUnder(binding, [&] { return m_transfer.performCrossProviderCopy(std::move(transfer)); });
        co_await copying;
        // A replaced destination was there before; undo must not remove it.
        if (!overwrite)
            tally.created.append(finalPath);
    }
    // Comes after the transfer, because entryProgress took the totals from before this entry as
    // its base. Counting the entry earlier would include it twice.
    countFile(entry, tally);
    if (request.progress)
        request.progress(fraction(tally.bytes, request.totalBytes), tally.files);
}

// Tries numbered names from 1 upwards until one is neither reserved nor present. If number 1 is
// reserved and number 2 exists, number 3 is returned.
QString FolderMerge::uniqueName(TessalProvider& provider, const QString& folder, const QString& name,
                                const QSet<QString>& reservedKeys, bool foldsCase)
{
    // A name that a later entry of this folder takes would have that entry
    // meet the kept copy, so those names are passed over too.
    for (int n = 1;; ++n) {
        const QString candidate = ConflictResolutionDialog::numberedName(name, n);
        // The key must be made with the same folding as the reserved ones. This test comes first
        // because it needs no call to the provider.
        if (reservedKeys.contains(NameCollisions::key(candidate, foldsCase)))
            continue;
        if (!provider.exists(LocalPath::child(folder, candidate)))
            return candidate;
    }
}

TransferProgressFunction FolderMerge::entryProgress(const FileItem& entry, const FolderMergeRequest& request,
                                                    const TransferMergeTally& tally)
{
    // The totals are copied now, so the returned function does not depend on the tally later. With
    // 300 bytes done, an entry of 200 and a total of 1000, half of the entry gives (300 + 0.5 *
    // 200) / 1000 = 0.4.
    const qint64 baseBytes = tally.bytes;
    const int baseFiles = tally.files;
    const qint64 entrySize = entry.isDirectory() ? 0 : entry.size();
    return [progress = request.progress, total = request.totalBytes, baseBytes, baseFiles,
            entrySize](double entryFraction, int filesDone) {
        progress(fraction(baseBytes + entryFraction * entrySize, total), baseFiles + filesDone);
    };
}

double FolderMerge::fraction(double bytes, qint64 totalBytes)
{
    // An unmeasured or empty folder has a total of 0, and this avoids dividing by it.
    if (totalBytes < 1)
        return 0;
    // Capped because files can grow after the total was measured: 1200 bytes of 1000 give 1.0, not
    // 1.2.
    return std::min(bytes / totalBytes, 1.0);
}

// Called for transferred and skipped entries alike. Folders add nothing here; the files of a
// merged folder are counted one by one in its nested merge.
void FolderMerge::countFile(const FileItem& entry, TransferMergeTally& tally)
{
    if (entry.isDirectory())
        return;
    tally.bytes += entry.size();
    tally.files += 1;
}
