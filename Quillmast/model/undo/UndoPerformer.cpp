/*
 * Carries out undo and redo steps on the disk. Both entry points visit the operation's variant
 * with a functor, Revert or Reapply, which reports through a shared Step that counts handled items
 * and collects missing paths. Groups recurse through the same entry points and merge the inner
 * results. Reapply may also replace the operation in the result, because redoing can change where
 * items lie. An exception ends the step at once, and what was already done stays done.
 */
#include "Quillmast/model/undo/UndoPerformer.h"

#include "Quillmast/model/undo/UndoError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalCopier.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalMover.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/trash/Trash.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stops at the first entry other than "." and "..", so a full folder is not read to its end and a
// hidden file counts as content. Throws when the folder cannot be opened.
bool isEmptyFolder(const QString& path)
{
    DIR* folder = ::opendir(PathCodec::encode(path).constData());
    if (!folder)
        throw PlatformException(PlatformError::fromErrno(errno, path));
    bool empty = true;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(folder);
    return empty;
}

void moveWithoutReplacing(const QString& from, const QString& to)
{
    LocalMover().mv(from, to, false, {});
}

// The folders a move made, as a step meets them: made where the moved
// items go back to, removed where they came from once nothing is left in
// them, deepest first. What another item still holds, or what is not a
// folder, stays.
void makeFolders(const QStringList& folders)
{
    for (const QString& folder : folders)
        FolderMaker::make(folder, true);
}

// Walks backwards because the list holds parents first: with /a and /a/b, removing /a/b first is
// what lets /a become empty.
void removeFoldersLeftEmpty(const QStringList& folders)
{
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        // A link to a folder is skipped as well, since opendir() would follow it and judge the
        // folder it points to.
        const std::optional<LocalFileInfo::Status> status = LocalFileInfo::itemStatus(*folder);
        if (!status || !status->isFolder || status->isSymLink)
            continue;
        // Neither an unreadable folder nor a failed rmdir() fails the step, since by now the items
        // themselves have been moved.
        try {
            if (isEmptyFolder(*folder))
                (void)::rmdir(PathCodec::encode(*folder).constData());
        } catch (const PlatformException&) {
            // A folder that cannot be read is not known to be empty.
        }
    }
}

QStringList sourcesOf(const QList<MovedFolder>& folders)
{
    QStringList paths;
    for (const MovedFolder& folder : folders)
        paths.append(folder.source);
    return paths;
}

QStringList destinationsOf(const QList<MovedFolder>& folders)
{
    QStringList paths;
    for (const MovedFolder& folder : folders)
        paths.append(folder.destination);
    return paths;
}

// The tally of one undo or redo. Revert and Reapply hold it by reference, so what they note lands
// in the result that the entry point returns.
class Step
{
public:
    UndoStepResult result;

    // Runs action on path when it is there, else notes it missing.
    template <typename Action> void onItem(const QString& path, Action action)
    {
        if (!LocalFileInfo::itemExists(path)) {
            result.missingPaths.append(path);
            return;
        }
        action();
        ++result.handled;
    }

    void merge(const UndoStepResult& inner)
    {
        result.missingPaths += inner.missingPaths;
        result.handled += inner.handled;
    }
};

struct Revert
{
    Step& step;

    // The copies go to the Trash rather than being deleted, so changes made to them since are not
    // lost at once.
    void operator()(const CopyOperation& copy) const
    {
        for (const QString& created : copy.createdPaths)
            step.onItem(created, [&] { Trash::moveToTrash(created); });
    }

    // Source folders are made before the items move back and destination folders are removed after
    // the items have left them. Paths pair up by index and the surplus of a longer list is
    // ignored: three sources with two destinations give two moves.
    void operator()(const MoveOperation& move) const
    {
        makeFolders(sourcesOf(move.folders));
        const qsizetype count = std::min(move.sources.size(), move.destinations.size());
        for (qsizetype i = 0; i < count; ++i) {
            const QString& source = move.sources.at(i);
            const QString& destination = move.destinations.at(i);
            step.onItem(destination, [&] {
                // The folder the item came from may be gone by now, and it need not be among the
                // recorded folders.
                FolderMaker::make(LocalPath::parent(source), true);
                moveWithoutReplacing(destination, source);
            });
        }
        removeFoldersLeftEmpty(destinationsOf(move.folders));
    }

    // An item is looked for only at its recorded place in the Trash, so a missing one is reported
    // by its Trash path, not its original one.
    void operator()(const DeleteOperation& deletion) const
    {
        for (const TrashedPath& pair : deletion.trashedPaths)
            step.onItem(pair.trash, [&] { Trash::restore(pair.trash, pair.original); });
    }

    void operator()(const RenameOperation& rename) const
    {
        step.onItem(rename.newPath, [&] { moveWithoutReplacing(rename.newPath, rename.oldPath); });
    }

    void operator()(const MkdirOperation& mkdir) const
    {
        step.onItem(mkdir.path, [&] {
            // The check gives a filled folder its own error. Should something appear in the folder
            // after it, rmdir() still refuses and the error is thrown.
            if (!isEmptyFolder(mkdir.path))
                throw UndoError::directoryNotEmpty(mkdir.path);
            if (::rmdir(PathCodec::encode(mkdir.path).constData()) != 0)
                throw PlatformException(PlatformError::fromErrno(errno, mkdir.path));
        });
    }

    // Last member first: when a Trash move was followed by a copy to the same place, the copy has
    // to leave before the old item can return there.
    void operator()(const GroupOperation& group) const
    {
        for (auto member = group.operations.rbegin(); member != group.operations.rend(); ++member)
            step.merge(UndoPerformer::revert(*member));
    }
};

// redone refers to the operation in the result, which starts as a copy of the one being visited.
// Deletions and groups replace it; the other kinds leave it as it was.
struct Reapply
{
    Step& step;
    UndoableOperation& redone;

    void operator()(const CopyOperation& copy) const
    {
        // Without a record for each item, the target is worked out from the source: /a/x.txt with
        // destination /b goes to /b/x.txt.
        if (copy.copies.isEmpty()) {
            for (const QString& source : copy.sources) {
                const QString target = LocalPath::child(copy.destination, LocalPath::lastComponent(source));
                step.onItem(source, [&] { LocalCopier().cp(source, target, false, {}); });
            }
            return;
        }
        for (const CopiedItem& item : copy.copies)
            step.onItem(item.source, [&] { remake(item); });
    }

    static void remake(const CopiedItem& item)
    {
        if (!item.isLink) {
            LocalCopier().cp(item.source, item.created, false, {});
            return;
        }
        // The link's target is the recorded source path as it stands. symlink() fails when
        // something already exists at the created path, so nothing is replaced.
        if (::symlink(PathCodec::encode(item.source).constData(), PathCodec::encode(item.created).constData())
            != 0)
            throw LocalErrorMapper::writeError(errno, item.created);
    }

    // Same order as the undo with the sides swapped: destination folders first, then the items,
    // then the source folders left empty.
    void operator()(const MoveOperation& move) const
    {
        makeFolders(destinationsOf(move.folders));
        const qsizetype count = std::min(move.sources.size(), move.destinations.size());
        for (qsizetype i = 0; i < count; ++i) {
            const QString& source = move.sources.at(i);
            const QString& destination = move.destinations.at(i);
            step.onItem(source, [&] {
                FolderMaker::make(LocalPath::parent(destination), true);
                moveWithoutReplacing(source, destination);
            });
        }
        removeFoldersLeftEmpty(sourcesOf(move.folders));
    }

    // Missing items are left out of the new list: of three pairs with one original gone, the next
    // undo restores two.
    void operator()(const DeleteOperation& deletion) const
    {
        // The entry keeps where this redo put each item, so that the next
        // undo brings back exactly these, not whatever lies at the old places.
        DeleteOperation retrashed;
        for (const TrashedPath& pair : deletion.trashedPaths) {
            step.onItem(pair.original, [&] {
                const TrashedItem trashed = Trash::moveToTrash(pair.original);
                retrashed.trashedPaths.append({pair.original, trashed.trashPath});
            });
        }
        redone.value = retrashed;
    }

    void operator()(const RenameOperation& rename) const
    {
        step.onItem(rename.oldPath, [&] { moveWithoutReplacing(rename.oldPath, rename.newPath); });
    }

    void operator()(const MkdirOperation& mkdir) const
    {
        // Anything already at the path ends the step quietly, counted neither as handled nor as
        // missing.
        if (LocalFileInfo::itemExists(mkdir.path))
            return;
        FolderMaker::make(mkdir.path, false);
        ++step.result.handled;
    }

    // Members run in their recorded order, the reverse of an undo. Each one's updated operation is
    // collected, so a deletion inside the group keeps its new Trash places for the next undo.
    void operator()(const GroupOperation& group) const
    {
        GroupOperation regrouped{group.name, {}};
        for (const UndoableOperation& member : group.operations) {
            UndoStepResult inner = UndoPerformer::reapply(member);
            step.merge(inner);
            regrouped.operations.push_back(std::move(inner.operation));
        }
        redone.value = std::move(regrouped);
    }
};

}  // namespace

UndoStepResult UndoPerformer::revert(const UndoableOperation& operation)
{
    Step step;
    step.result.operation = operation;
    std::visit(Revert{step}, operation.value);
    return step.result;
}

// The visit reads the caller's operation while redone refers to the copy in the result, so a
// functor can replace the copy without disturbing the lists it was given.
UndoStepResult UndoPerformer::reapply(const UndoableOperation& operation)
{
    Step step;
    step.result.operation = operation;
    std::visit(Reapply{step, step.result.operation}, operation.value);
    return step.result;
}
