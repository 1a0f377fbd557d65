/*
 * Works out the application's folders from the environment on each call and keeps no cached paths.
 * environmentPath accepts only absolute values, xdgBase adds the defaults below homeDir, and the
 * folder functions append their names. Most of them only compute a path, but tempRoot, stagingDir
 * and remoteEditDir also create theirs through ensurePrivateFolder and may throw. The rest finds
 * the mount folders and cuts foreign names down to local ones.
 */
#include "TessalCore/platform/AppPaths.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/platform/PlatformError.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kAppFolder = QStringLiteral("quillmast");

// An empty result tells the callers to use their fallback. An absolute value is tidied, so
// "/home/a/../b/" becomes "/home/b".
QString environmentPath(const char* variable)
{
    const QString value = PathCodec::decode(qgetenv(variable));
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// Serves when HOME is unset or relative; without a record for the user the root folder stands in.
QString passwordDatabaseHome()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? PathCodec::decode(entry->pw_dir) : QStringLiteral("/");
}

// The name udisks and the desktop mount the user's disks under.
QString userName()
{
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_name)
        return PathCodec::decode(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// An XDG base folder: the variable when it is absolute, else its default below HOME.
QString xdgBase(const char* variable, const QString& defaultBelowHome)
{
    const QString value = environmentPath(variable);
    // cleanPath also covers a home of "/": "//.config" becomes "/.config".
    return value.isEmpty() ? QDir::cleanPath(AppPaths::homeDir() + defaultBelowHome) : value;
}

QString join(const QString& folder, const QString& name)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

// The runtime folder belongs to the user's session; when it is not there
// (no login session, a test), temporary files go below the cache instead.
QString runtimeDir()
{
    const QString value = environmentPath("XDG_RUNTIME_DIR");
    return !value.isEmpty() && LocalFileInfo::isFolder(value) ? value : QString();
}

// Call this straight after the failing call, because other calls in between may change errno.
[[noreturn]] void throwErrno(const QString& path)
{
    throw PlatformException(PlatformError::fromErrno(errno, path));
}

// The code is a fixed EPERM, since a folder with the wrong owner leaves no errno to report.
[[noreturn]] void throwUnsafe(const QString& path)
{
    throw PlatformException({PlatformError::posixDomain, EPERM,
                             QStringLiteral("The private temporary folder is not a folder of this user"),
                             path});
}

// Closes a descriptor when the scope ends, after any error has read errno.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Makes path a folder of this user with mode 0700. It is checked through a
// descriptor opened without following links, so nothing swapped in between
// the check and the repair can be changed instead.
void ensurePrivateFolder(const QString& path)
{
    // mkdir creates only the last folder of a path, so the parent has to exist first.
    FolderMaker::make(LocalPath::parent(path), true);
    const QByteArray native = PathCodec::encode(path);
    // An existing entry is accepted for now; the checks below decide whether it is a folder of
    // this user.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throwErrno(path);
    const Descriptor folder{::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.fd < 0) {
        // With these flags a link or a plain file in the folder's place fails to open with one of
        // these two codes.
        if (errno == ELOOP || errno == ENOTDIR)
            throwUnsafe(path);
        throwErrno(path);
    }
    struct stat info;
    if (::fstat(folder.fd, &info) != 0)
        throwErrno(path);
    // Ownership is checked before the mode, since a process with root's rights could otherwise
    // change another user's folder.
    if (info.st_uid != ::geteuid())
        throwUnsafe(path);
    // The mask includes the setuid, setgid and sticky bits, so 0755 and 02700 are both reset to
    // 0700.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.fd, 0700) != 0)
        throwErrno(path);
}

}  // namespace

namespace AppPaths {

QString homeDir()
{
    const QString home = environmentPath("HOME");
    return home.isEmpty() ? passwordDatabaseHome() : home;
}

QString currentFolder()
{
    // Given a null buffer, getcwd allocates one of the right size with malloc, so it must be
    // released with free.
    std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? PathCodec::decode(folder.get()) : QStringLiteral("/");
}

QString xdgConfigHome()
{
    return xdgBase("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString xdgDataHome()
{
    return xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString xdgStateHome()
{
    return xdgBase("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString xdgCacheHome()
{
    return xdgBase("XDG_CACHE_HOME", QStringLiteral("/.cache"));
}

QStringList xdgDataDirs()
{
    QStringList folders;
    // Relative and empty entries are skipped: "/opt/share:rel::/usr/share/" gives "/opt/share" and
    // "/usr/share".
    for (const QByteArray& entry : qgetenv("XDG_DATA_DIRS").split(':')) {
        const QString folder = PathCodec::decode(entry);
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder));
    }
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return folders;
}

QString configDir()
{
    return join(xdgBase("XDG_CONFIG_HOME", QStringLiteral("/.config")), kAppFolder);
}

QString dataDir()
{
    return join(xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share")), kAppFolder);
}

QString stateDir()
{
    return join(xdgBase("XDG_STATE_HOME", QStringLiteral("/.local/state")), kAppFolder);
}

QString logsDir()
{
    return join(xdgBase("XDG_STATE_HOME", QStringLiteral("/.local/state")),
                kAppFolder + QStringLiteral("/logs"));
}

QString remoteEditDir()
{
    const QString folder = join(stateDir(), QStringLiteral("Quillmast-RemoteEdit"));
    ensurePrivateFolder(folder);
    return folder;
}

QString cacheDir()
{
    return join(xdgBase("XDG_CACHE_HOME", QStringLiteral("/.cache")), kAppFolder);
}

QString tempRoot()
{
    const QString runtime = runtimeDir();
    const QString root
        = runtime.isEmpty() ? join(cacheDir(), QStringLiteral("tmp")) : join(runtime, kAppFolder);
    ensurePrivateFolder(root);
    return root;
}

QString stagingDir()
{
    const QString folder = join(cacheDir(), QStringLiteral("staging"));
    ensurePrivateFolder(folder);
    return folder;
}

QString trashDir()
{
    // The application's own folder name is left out because the Trash is shared with the desktop's
    // other programs.
    return join(xdgBase("XDG_DATA_HOME", QStringLiteral("/.local/share")), QStringLiteral("Trash"));
}

QString trashFilesDir()
{
    return join(trashDir(), QStringLiteral("files"));
}

QString safeLocalName(const QString& name)
{
    // Skipping empty parts lets a trailing slash pass: "docs/" gives "docs", while "/" leaves
    // nothing and throws.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString last = parts.isEmpty() ? QString() : parts.last();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        throw TessalError::invalidPath(name);
    // Replacing after the check is enough, because "_" cannot turn a name into "." or "..". A tab
    // in "a/b\tc" gives "b_c".
    for (QChar& c : last) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    return last;
}

QStringList mountRoots()
{
    QStringList candidates;
    const QString user = userName();
    // Without a user name these paths would name the parent of all users' mounts, so they are left
    // out.
    if (!user.isEmpty())
        candidates << QStringLiteral("/run/media/") + user << QStringLiteral("/media/") + user;
    candidates << QStringLiteral("/mnt");
    QStringList roots;
    for (const QString& candidate : std::as_const(candidates)) {
        if (LocalFileInfo::isFolder(candidate))
            roots.append(candidate);
    }
    return roots;
}

QString mountRoot()
{
    // The fallback is returned even when /mnt does not exist, so callers get a path but no promise
    // that it is there.
    return mountRoots().value(0, QStringLiteral("/mnt"));
}

}  // namespace AppPaths
