/*
 * Walks a tree by recursion: walkBelow asks entriesOf for a folder's sorted, classified entries,
 * hands them to the visitor and descends into the folders among them. The ancestors list is shared
 * by all levels and holds the identities on the path from the top to the current folder. It is not
 * a list of everything seen, so a folder reached through two separate links is walked twice, and
 * only one that lies within itself is skipped.
 */
#include "Quillmast/model/transfer/LocalTreeWalk.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FileIdentity.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

using Entry = LocalTreeWalk::Entry;

struct Found
{
    Entry entry;
    FileIdentity identity;
};

// Through the open folder, so that each look costs no walk of the whole path.
Found look(int folderFd, const QByteArray& entry, const QString& folder, const QString& name)
{
    // Starts as unreadable with an empty identity, so an entry whose look fails still reaches the
    // visitor and is not dropped.
    Found found{{LocalPath::child(folder, name), name}, {}};
    struct stat status;
    // Flag 0 follows links, so kind, size and identity are those of the target; the loop check in
    // walkBelow relies on that.
    if (::fstatat(folderFd, entry.constData(), &status, 0) != 0)
        return found;
    found.identity = {quint64(status.st_dev), quint64(status.st_ino)};
    if (S_ISDIR(status.st_mode)) {
        found.entry.kind = Entry::Kind::folder;
    } else if (S_ISREG(status.st_mode)) {
        found.entry.kind = Entry::Kind::regularFile;
        found.entry.size = qint64(status.st_size);
    } else {
        found.entry.kind = Entry::Kind::specialFile;
    }
    return found;
}

// The folder's entries in the walk's order, each looked at; the folder is
// closed again before any of them is walked, so one descriptor is open at a time.
std::vector<Found> entriesOf(const QString& folder)
{
    const FileDescriptor fd(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        throw LocalErrorMapper::lookupError(errno, folder);
    // Each entry as on disk and as text.
    std::vector<std::pair<QByteArray, QString>> names;
    try {
        for (QByteArray& entry : DirectoryReader::names(fd.get(), folder, true)) {
            // Decoded before the bytes are moved away. The bytes serve the system calls, the text
            // serves sorting and the visitor.
            QString name = PathCodec::decode(entry);
            names.emplace_back(std::move(entry), std::move(name));
        }
    } catch (const PlatformException& failure) {
        // Callers are promised TessalError, so the reader's own exception type must not escape.
        throw TessalError::unknown(failure.error());
    }
    LocalTreeWalk::sortByName(names, [](const auto& named) -> const QString& { return named.second; });
    std::vector<Found> entries;
    entries.reserve(names.size());
    for (const auto& [entry, name] : names)
        entries.push_back(look(fd.get(), entry, folder, name));
    return entries;
}

void walkBelow(const QString& folder, LocalTreeWalk::Visitor& visitor, std::vector<FileIdentity>& ancestors)
{
    for (const Found& found : entriesOf(folder)) {
        if (found.entry.kind != Entry::Kind::folder) {
            visitor.visitFile(found.entry);
            continue;
        }
        // With a link /a/b/up to /a, the list holds a and b when up is looked at, its identity
        // equals that of a, and it is passed over without any call to the visitor.
        if (std::find(ancestors.begin(), ancestors.end(), found.identity) != ancestors.end())
            continue;
        visitor.enterFolder(found.entry);
        ancestors.push_back(found.identity);
        walkBelow(found.entry.path, visitor, ancestors);
        // Must match the push, or a later sibling naming the same folder would be taken for a
        // loop. An exception skips it, which is harmless as the list ends with the walk.
        ancestors.pop_back();
        visitor.leaveFolder();
    }
}

}  // namespace

void LocalTreeWalk::walk(const QString& folder, Visitor& visitor)
{
    std::vector<FileIdentity> ancestors;
    // Without an identity the walk still goes on, and opening the folder in entriesOf decides
    // whether it fails.
    if (const std::optional<FileIdentity> top = FileIdentity::of(folder))
        ancestors.push_back(*top);
    walkBelow(folder, visitor, ancestors);
}

LocalTreeWalk::OrderKey LocalTreeWalk::orderKey(const QString& name)
{
    // An e followed by a combining acute gets the same key as the single letter é. Code points
    // matter beyond U+FFFF: U+1F600 sorts after U+FF01 here, but its first UTF-16 unit, D83D,
    // would put it before.
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}
