/*
 * Lists applications together with the folders they keep under the user's config, cache, data and
 * state folders. For each application path the collector adds a row for the application, reads its
 * bundle, adds the related applications, then tests candidate paths built from the identifier and
 * the name. One set of seen paths runs through the whole search, so two applications that share a
 * folder yield one row. The rows are sorted once, after the last application.
 */
#include "Quillmast/model/appremover/AssociatedFileFinder.h"

#include "Quillmast/model/appremover/AppBundles.h"
#include "Quillmast/model/appremover/AppFolders.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/platform/AppPaths.h"
#include "TessalCore/platform/PlatformError.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileType = AssociatedFile::FileType;

// A place where a leftover could be; whether it exists is tested later by the collector.
struct Candidate
{
    QString path;
    FileType type;
};

// Everything below an open folder; an unreadable folder holds nothing.
qint64 sizeBelow(int folderFd)
{
    std::vector<QByteArray> names;
    try {
        names = DirectoryReader::names(folderFd, {}, true);
    } catch (const PlatformException&) {
        // One unreadable folder counts 0 and the sum goes on with its siblings.
        return 0;
    }
    qint64 total = 0;
    for (const QByteArray& name : names) {
        struct stat status;
        // A link is measured as the link itself, not its target. An entry that vanished since the
        // names were read is skipped.
        if (::fstatat(folderFd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A subfolder's own size counts too: a 100-byte file beside a 4096-byte subfolder that
        // holds a 50-byte file makes 4246.
        total += status.st_size;
        if (S_ISDIR(status.st_mode)) {
            // Opening relative to the parent's descriptor keeps the walk in the folder already
            // open, even if a path above is renamed. O_NOFOLLOW makes the open fail if the entry
            // has become a link since fstatat. One descriptor is held for each level of depth.
            const FileDescriptor child(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.isValid())
                total += sizeBelow(child.get());
        }
    }
    return total;
}

// The names an application's leftovers go by: each one safe path component.
QStringList usableNames(const QStringList& names)
{
    QStringList usable;
    for (const QString& name : names) {
        // The name becomes the last part of a path, so one that is not a single component is
        // dropped. An application whose name equals its identifier gives one entry, not two.
        if (RemoteNames::isSafeComponent(name) && !usable.contains(name))
            usable.append(name);
    }
    return usable;
}

QList<Candidate> candidatesFor(const QString& identifier, const QString& name)
{
    const QStringList both = usableNames({identifier, name});
    // The same names in the other order, for the data folder alone. The order decides which row is
    // found first, and the stable sort keeps that order within a type.
    const QStringList nameFirst = usableNames({name, identifier});
    const QString config = AppPaths::xdgConfigHome();
    const QString cache = AppPaths::xdgCacheHome();
    const QString data = AppPaths::xdgDataHome();
    const QString state = AppPaths::xdgStateHome();
    QList<Candidate> candidates;
    for (const QString& x : both) {
        // An application called "autostart" would otherwise claim the folder that holds other
        // applications' entries.
        if (!AppFolders::isSharedConfigName(x))
            candidates.append({config + QLatin1Char('/') + x, FileType::preferences});
    }
    for (const QString& x : both)
        candidates.append({cache + QLatin1Char('/') + x, FileType::cache});
    for (const QString& x : nameFirst) {
        if (!AppFolders::isSharedDataName(x))
            candidates.append({data + QLatin1Char('/') + x, FileType::applicationSupport});
    }
    // This folder is looked up by identifier alone; the name is not tried.
    if (RemoteNames::isSafeComponent(identifier))
        candidates.append({AppFolders::flatpakData(identifier), FileType::container});
    for (const QString& x : both)
        candidates.append({state + QLatin1Char('/') + x, FileType::savedState});
    return candidates;
}

void addApplication(const QString& path, QSet<QString>& seenPaths, QList<AssociatedFile>& files)
{
    if (seenPaths.contains(path))
        return;
    // Applications get a row whatever their size, unlike the leftovers below, which need at least
    // one byte.
    seenPaths.insert(path);
    AssociatedFile row;
    row.path = path;
    row.type = FileType::app;
    row.size = AssociatedFileFinder::calculateSize(path);
    files.append(row);
}

}  // namespace

QList<AssociatedFile> AssociatedFileFinder::findAssociatedFiles(const QStringList& appPaths)
{
    QList<AssociatedFile> files;
    QSet<QString> seenPaths;
    for (const QString& path : appPaths)
        collectAssociatedFiles(path, seenPaths, files);
    sortForDisplay(files);
    return files;
}

void AssociatedFileFinder::collectAssociatedFiles(const QString& appPath, QSet<QString>& seenPaths,
                                                  QList<AssociatedFile>& files)
{
    // Added before the bundle is read, so a path that does not read as a bundle still gets its
    // row.
    addApplication(appPath, seenPaths, files);
    const std::optional<AppBundle> bundle = AppBundles::read(appPath);
    if (!bundle)
        return;
    for (const QString& related : bundle->relatedApps)
        addApplication(related, seenPaths, files);
    // Without an identifier no leftovers are searched for, even though the bundle has a name.
    if (!bundle->identifier)
        return;
    const QString trash = AppPaths::trashDir();
    for (const Candidate& candidate : candidatesFor(*bundle->identifier, bundle->name)) {
        if (candidate.path == trash || !LocalFileInfo::exists(candidate.path)
            || seenPaths.contains(candidate.path))
            continue;
        // Marked before measuring, so a folder that turns out empty is not measured again for the
        // next application.
        seenPaths.insert(candidate.path);
        AssociatedFile row;
        row.path = candidate.path;
        row.type = candidate.type;
        row.size = calculateSize(candidate.path);
        if (row.size >= 1)
            files.append(row);
    }
}

qint64 AssociatedFileFinder::calculateSize(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(path);
    if (!status)
        return 0;
    if (!status->isFolder)
        return status->size;
    // No O_NOFOLLOW here, so a link given as the path itself is followed; links further down are
    // not.
    const FileDescriptor folder(::open(PathCodec::encode(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.isValid() ? sizeBelow(folder.get()) : 0;
}

void AssociatedFileFinder::sortForDisplay(QList<AssociatedFile>& files)
{
    // The key is the label's text, not the enumerator's order: Cache, Container and Crash Reports
    // come before Logs, and Preferences comes after Other. Only a stable sort keeps the discovery
    // order within one type.
    std::stable_sort(files.begin(), files.end(), [](const AssociatedFile& a, const AssociatedFile& b) {
        return AssociatedFile::toRaw(a.type) < AssociatedFile::toRaw(b.type);
    });
}
