/*
 * Copies or moves one item to another path in two stages. prepareCopy and prepareMove open and
 * check both ends and answer either a refusal or a piece of work to run later. That work acts on
 * the parent descriptors kept in the shared Ends rather than opening the paths again. A copy is
 * built in the destination's folder and then handed to place, which renames it; a move hands the
 * source itself to place and turns into a copy only when the rename fails with EXDEV.
 */
#include "helper/lib/HelperTransfer.h"

#include "helper/lib/HelperPath.h"
#include "helper/lib/HelperReplies.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// Both ends of a transfer, opened and checked; `refusal` holds the reply
// when they are not fit to transfer.
struct Ends
{
    HelperPath source;
    HelperPath destination;
    // Taken without following a link, so a link is transferred as a link.
    struct stat sourceStatus
    {
    };
    bool destinationExists = false;
    bool destinationIsFolder = false;
    QCborArray refusal;
};

bool sameItem(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the folder `folderFd` is the item or lies inside it.
bool liesInside(int folderFd, const struct stat& item)
{
    // The walk climbs by ".." from one descriptor to the next. For a source /a and a destination
    // /a/b/c it starts in /a/b, climbs to /a and answers true.
    UniqueFd at(openat(folderFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (;;) {
        struct stat here
        {
        };
        struct stat up
        {
        };
        if (fstat(at.get(), &here) != 0)
            return false;
        if (sameItem(here, item))
            return true;
        UniqueFd parent(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        // At the root ".." is the folder itself, which ends the loop.
        if (!parent.isValid() || fstat(parent.get(), &up) != 0 || sameItem(up, here))
            return false;
        at = std::move(parent);
    }
}

Ends openEnds(const QByteArray& source, const QByteArray& destination, bool overwrite)
{
    Ends ends{HelperPath::open(source), HelperPath::open(destination)};
    const HelperPath& from = ends.source;
    const HelperPath& to = ends.destination;
    struct stat followed
    {
    };
    // The first failure found wins, the source's before the destination's. The source is examined
    // twice: the call that follows links refuses a link whose target is missing, the other records
    // the link itself.
    if (!from.refusal.isEmpty() || !to.refusal.isEmpty()) {
        ends.refusal = HelperReplies::failed(!from.refusal.isEmpty() ? from.refusal : to.refusal);
    } else if (from.error || fstatat(from.parent.get(), from.name.constData(), &followed, 0) != 0
               || fstatat(from.parent.get(), from.name.constData(), &ends.sourceStatus, AT_SYMLINK_NOFOLLOW)
                   != 0) {
        ends.refusal = HelperReplies::failed(QStringLiteral("Source not found: ") + from.text());
    } else if (to.error) {
        ends.refusal = HelperReplies::failed(to.failure(to.error));
    }
    if (!ends.refusal.isEmpty())
        return ends;
    struct stat existing
    {
    };
    ends.destinationExists
        = fstatat(to.parent.get(), to.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    ends.destinationIsFolder = ends.destinationExists && S_ISDIR(existing.st_mode);
    // Two hard links to one file have different paths but are one item, and are refused here too.
    if (source == destination || (ends.destinationExists && sameItem(existing, ends.sourceStatus)))
        ends.refusal = HelperReplies::failed(QStringLiteral("Source and destination are the same item: ")
                                             + from.text());
    else if (ends.destinationExists && !overwrite)
        ends.refusal = HelperReplies::failed(to.failure(EEXIST));
    else if (S_ISDIR(ends.sourceStatus.st_mode) && liesInside(to.parent.get(), ends.sourceStatus))
        ends.refusal = HelperReplies::failed(to.failure(EINVAL));
    return ends;
}

// Whether a copy of the source can hold a descriptor per level at both ends.
bool fitsWhole(const Ends& ends)
{
    return HelperTree::fitsDescriptors(ends.source.parent.get(), ends.source.name,
                                       HelperTree::copyDescriptorsPerLevel);
}

QByteArray temporaryName()
{
    return ".quillmast-helper-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

// Puts the item at `from` in the destination's place; "" or the failure,
// with its errno in `error`. A folder on either side is exchanged and the
// old one removed afterwards; a file replaces the old one in one rename.
QString place(int fromParentFd, const QByteArray& from, const QByteArray& fromPath, const Ends& ends,
              bool overwrite, int& error)
{
    const HelperPath& to = ends.destination;
    const bool replacing = overwrite && ends.destinationExists;
    const bool exchanging = replacing && (S_ISDIR(ends.sourceStatus.st_mode) || ends.destinationIsFolder);
    // With nothing to replace, RENAME_NOREPLACE makes the rename fail if an item has appeared
    // since openEnds looked. A file over a file takes flags 0; a folder over a file, or the
    // reverse, takes RENAME_EXCHANGE, because a plain rename cannot put one in the place of the
    // other.
    const unsigned flags = !replacing ? RENAME_NOREPLACE : exchanging ? RENAME_EXCHANGE : 0;
    error = 0;
    if (renameat2(fromParentFd, from.constData(), to.parent.get(), to.name.constData(), flags) != 0) {
        error = errno;
        return to.failure(error);
    }
    // After an exchange the old destination bears the name `from`, so that is what is removed. A
    // failure here leaves `error` at 0, which tells prepareMove that the rename itself went
    // through.
    return exchanging ? HelperTree::remove(fromParentFd, from, fromPath) : QString();
}

QCborArray copyInto(const Ends& ends, bool overwrite, const HelperTree::Cancelled& cancelled)
{
    const HelperPath& from = ends.source;
    const HelperPath& to = ends.destination;
    const QByteArray temporary = temporaryName();
    const QString failure
        = HelperTree::copy(from.parent.get(), from.name, from.path, to.parent.get(), temporary, cancelled);
    int error = 0;
    const QString placed
        = failure.isEmpty() ? place(to.parent.get(), temporary, to.path, ends, overwrite, error) : failure;
    struct stat left
    {
    };
    // Something is left when the copy broke off, the rename failed or an exchanged old item was
    // not wholly removed. The reply keeps the first failure, whatever this removal answers.
    if (fstatat(to.parent.get(), temporary.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0)
        HelperTree::remove(to.parent.get(), temporary, to.path);
    return placed.isEmpty() ? HelperReplies::done() : HelperReplies::failed(placed);
}

}  // namespace

HelperPreparedRequest HelperTransfer::prepareCopy(const QByteArray& source, const QByteArray& destination,
                                                  bool overwrite)
{
    auto ends = std::make_shared<Ends>(openEnds(source, destination, overwrite));
    if (!ends->refusal.isEmpty())
        return {ends->refusal, {}};
    if (!fitsWhole(*ends))
        return {HelperReplies::failed(HelperOperations::tooDeep(source, QStringLiteral("copied"))), {}};
    return {std::nullopt, [ends, overwrite](const HelperTree::Cancelled& cancelled) {
                return copyInto(*ends, overwrite, cancelled);
            }};
}

HelperPreparedRequest HelperTransfer::prepareMove(const QByteArray& source, const QByteArray& destination,
                                                  bool overwrite)
{
    auto ends = std::make_shared<Ends>(openEnds(source, destination, overwrite));
    if (!ends->refusal.isEmpty())
        return {ends->refusal, {}};
    return {std::nullopt, [ends, overwrite](const HelperTree::Cancelled& cancelled) {
                const HelperPath& from = ends->source;
                int error = 0;
                const QString moved = place(from.parent.get(), from.name, from.path, *ends, overwrite, error);
                // `error` is the errno of the rename alone. EXDEV means the rename has changed
                // nothing, so the copy can start from the same ends.
                if (error != EXDEV)
                    return moved.isEmpty() ? HelperReplies::done() : HelperReplies::failed(moved);
                // Across file systems: a copy, then the source goes.
                if (!fitsWhole(*ends))
                    return HelperReplies::failed(
                        HelperOperations::tooDeep(from.path, QStringLiteral("moved")));
                const QCborArray copied = copyInto(*ends, overwrite, cancelled);
                // The first element of a reply tells success. The source is removed only after it
                // is true, so a failed or cancelled copy leaves the source whole.
                if (!copied.at(0).toBool())
                    return copied;
                const QString failure = HelperTree::remove(from.parent.get(), from.name, from.path);
                return failure.isEmpty() ? copied : HelperReplies::failed(failure);
            }};
}
