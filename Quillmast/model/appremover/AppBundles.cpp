/*
 * Decides whether a path is an application of the user and gathers what the remover needs to know
 * about it. Paths are resolved and classified first, and the kind found selects the reader that
 * fills the bundle. Desktop entries and AppImages are linked in both directions: an entry names
 * the AppImage it runs, and an AppImage is described by the entries that run it. Nothing is
 * cached, so each call looks at the disk again.
 */
#include "Quillmast/model/appremover/AppBundles.h"

#include "Quillmast/model/appremover/AppFolders.h"
#include "Quillmast/model/platform/DesktopEntry.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace {

enum class Kind { desktopEntry, appImage, flatpak };

const QString kDesktopSuffix = QStringLiteral(".desktop");
// A desktop entry is a few kilobytes; anything far larger is no launcher.
constexpr qint64 kMaxEntryBytes = 1 << 20;

// None for a path that is not a regular file, is larger than 1 << 20 = 1048576 bytes, or cannot be
// read or parsed. Callers treat all of these alike, as no usable entry.
std::optional<DesktopEntry> readEntry(const QString& path)
{
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(path);
    if (!status || !status->isRegularFile || status->size > kMaxEntryBytes)
        return std::nullopt;
    try {
        return DesktopEntry::parse(RegularFileReader::read(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray readHead(const QString& path, qsizetype bytes)
{
    // The file may have been replaced since its status was read. O_NONBLOCK keeps the open from
    // waiting for a writer if a FIFO now stands there.
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray head(bytes, '\0');
    const ssize_t got = ::read(fd, head.data(), size_t(bytes));
    ::close(fd);
    // Cut to what was really read, so a 5-byte file gives a 5-byte head that the magic test
    // rejects by its size. A failed read gives an empty head.
    head.truncate(got > 0 ? got : 0);
    return head;
}

bool isAppImageFile(const QString& resolved, const LocalFileInfo::Status& status)
{
    // The cheap tests come first; the file is opened only when its type and name already fit.
    return status.isRegularFile
        && LocalPath::lastComponent(resolved).toLower().endsWith(QLatin1String(".appimage"))
        && AppBundles::hasAppImageMagic(readHead(resolved, 11));
}

std::optional<Kind> kindOf(const QString& path)
{
    // Classified by the resolved path, so a link inside the home folder that leads out of it is no
    // application, and a link's own name does not matter.
    const std::optional<QString> resolved = AppFolders::resolved(path);
    if (!resolved || !AppFolders::isInsideHome(*resolved))
        return std::nullopt;
    const std::optional<LocalFileInfo::Status> status = LocalFileInfo::status(*resolved);
    if (!status)
        return std::nullopt;
    // The suffix is compared with case here, unlike that of an AppImage. An entry that is
    // unreadable or no application falls through to the tests below and ends as none.
    if (status->isRegularFile && LocalPath::lastComponent(*resolved).endsWith(kDesktopSuffix)) {
        const std::optional<DesktopEntry> entry = readEntry(*resolved);
        if (entry && entry->isApplication())
            return Kind::desktopEntry;
    }
    if (isAppImageFile(*resolved, *status))
        return Kind::appImage;
    if (status->isFolder && AppBundles::flatpakIdOf(*resolved))
        return Kind::flatpak;
    return std::nullopt;
}

// "org.example.App.desktop" gives "org.example.App". The suffix is cut by length without a test,
// so the caller must pass a path that ends with it.
QString desktopFileId(const QString& resolvedEntry)
{
    return LocalPath::lastComponent(resolvedEntry).chopped(kDesktopSuffix.size());
}

// True when a system data folder holds an entry of the same file name. The user's file then only
// hides that one, and the application itself stays installed.
bool overridesSystemEntry(const QString& id)
{
    if (!RemoteNames::isSafeComponent(id + kDesktopSuffix))
        return false;
    const QStringList folders = AppPaths::xdgDataDirs();
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return LocalFileInfo::exists(folder + QStringLiteral("/applications/") + id + kDesktopSuffix);
    });
}

struct RunningEntry
{
    QString path;
    DesktopEntry entry;
};

// The user's entries whose Exec line runs the AppImage, by name.
QList<RunningEntry> entriesRunning(const QString& resolvedAppImage)
{
    const QString folder = AppFolders::userApplications();
    QList<RunningEntry> found;
    for (const QString& name : AppFolders::entryNames(folder)) {
        if (!name.endsWith(kDesktopSuffix))
            continue;
        const QString path = LocalPath::child(folder, name);
        std::optional<DesktopEntry> entry = readEntry(path);
        if (!entry || !entry->isApplication())
            continue;
        const QString program = entry->program();
        // Only an absolute program is compared; a bare command name is not looked up in PATH.
        // Resolving it lets an Exec line that goes through a link still match, and a program that
        // cannot be resolved equals nothing.
        if (program.startsWith(QLatin1Char('/')) && AppFolders::resolved(program) == resolvedAppImage)
            found.append({path, std::move(*entry)});
    }
    // The order matters to readAppImage, which takes identifier, name and icon from the first
    // entry. Entries with equal names keep the order in which the folder listed them.
    std::stable_sort(found.begin(), found.end(), [](const RunningEntry& a, const RunningEntry& b) {
        return a.entry.name < b.entry.name;
    });
    return found;
}

void readDesktopEntry(AppBundle& bundle, const QString& resolved)
{
    const std::optional<DesktopEntry> entry = readEntry(resolved);
    if (!entry)
        return;
    bundle.name = entry->name;
    bundle.icon = entry->icon;
    // An entry that launches a Flatpak app of the user takes the Flatpak ID as its identifier.
    // When the app has no folder in the user installation, the entry is treated like any other
    // below.
    if (RemoteNames::isSafeComponent(entry->flatpakId)) {
        const QString folder = AppFolders::flatpakApp(entry->flatpakId);
        if (AppBundles::flatpakIdOf(folder)) {
            bundle.relatedApps.append(folder);
            bundle.identifier = entry->flatpakId;
            return;
        }
    }
    const QString id = desktopFileId(resolved);
    // Name and icon are already set, but the identifier stays empty, so the system application's
    // data is not taken for leftovers of this entry.
    if (overridesSystemEntry(id))
        return;
    bundle.identifier = id;
    const QString program = entry->program();
    // kindOf also requires the program to lie inside the home folder, so an AppImage elsewhere is
    // not listed as related.
    if (program.startsWith(QLatin1Char('/')) && kindOf(program) == Kind::appImage)
        bundle.relatedApps.append(program);
}

void readAppImage(AppBundle& bundle, const QString& resolved)
{
    const QList<RunningEntry> entries = entriesRunning(resolved);
    for (const RunningEntry& running : entries)
        bundle.relatedApps.append(running.path);
    // Without an entry nothing here names the AppImage, so the bundle goes back with its path
    // alone.
    if (entries.isEmpty())
        return;
    const RunningEntry& first = entries.first();
    bundle.identifier = desktopFileId(first.path);
    bundle.name = first.entry.name;
    bundle.icon = first.entry.icon;
}

void readFlatpak(AppBundle& bundle, const QString& id)
{
    bundle.identifier = id;
    // The ID is enough to identify the app; a missing exported entry only leaves name and icon
    // empty.
    if (const std::optional<DesktopEntry> entry = readEntry(AppFolders::flatpakExportedEntry(id))) {
        bundle.name = entry->name;
        bundle.icon = entry->icon;
    }
}

}  // namespace

bool AppBundles::isAppBundle(const QString& path)
{
    return kindOf(path).has_value();
}

std::optional<AppBundle> AppBundles::read(const QString& path)
{
    const std::optional<Kind> kind = kindOf(path);
    const std::optional<QString> resolved = AppFolders::resolved(path);
    // The path is resolved a second time after kindOf, and may have vanished in between.
    if (!kind || !resolved)
        return std::nullopt;
    AppBundle bundle;
    bundle.path = path;
    switch (*kind) {
    case Kind::desktopEntry: readDesktopEntry(bundle, *resolved); break;
    case Kind::appImage: readAppImage(bundle, *resolved); break;
    case Kind::flatpak: readFlatpak(bundle, *flatpakIdOf(*resolved)); break;
    }
    return bundle;
}

std::optional<QString> AppBundles::flatpakIdOf(const QString& path)
{
    const std::optional<QString> resolved = AppFolders::resolved(path);
    const std::optional<QString> apps = AppFolders::resolved(AppFolders::flatpakApps());
    // The app must be a direct child of the apps folder: "app/ID" counts, "app/ID/current" does
    // not. Both sides are resolved, so a data folder reached through a link still compares equal.
    if (!resolved || !apps || LocalPath::parent(*resolved) != *apps || !AppFolders::isInsideHome(*resolved))
        return std::nullopt;
    const QString id = LocalPath::lastComponent(*resolved);
    if (!RemoteNames::isSafeComponent(id) || !LocalFileInfo::isFolder(*resolved)
        || !LocalFileInfo::exists(*resolved + QStringLiteral("/current/active/metadata")))
        return std::nullopt;
    return id;
}

bool AppBundles::hasAppImageMagic(const QByteArray& head)
{
    // The size test must come first, since at(10) needs 11 bytes. That is also the number
    // isAppImageFile reads.
    return head.size() >= 11 && head.at(8) == 'A' && head.at(9) == 'I'
        && (head.at(10) == 1 || head.at(10) == 2);
}
