/*
 * Builds the paths of a user's application folders from the home and XDG data folders, and answers
 * questions about names and paths in them. The path builders join text and do not test whether the
 * folder exists. The functions that ask the file system convert each path to bytes with PathCodec
 * on the way in and back to QString on the way out.
 */
#include "Quillmast/model/appremover/AppFolders.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/platform/AppPaths.h"

#include <QSet>

#include <cstdlib>
#include <dirent.h>

std::optional<QString> AppFolders::resolved(const QString& path)
{
    // With a null buffer realpath allocates the answer itself, so it has to be released with free
    // once it is decoded.
    char* real = ::realpath(PathCodec::encode(path).constData(), nullptr);
    if (!real)
        return std::nullopt;
    const QString result = PathCodec::decode(real);
    std::free(real);
    return result;
}

bool AppFolders::isInsideHome(const QString& resolvedPath)
{
    // Home is resolved as well, because the argument is: if /home/u links to /data/u, the file
    // arrives as /data/u/x and would not match the unresolved home.
    const std::optional<QString> home = resolved(AppPaths::homeDir());
    if (!home || *home == QLatin1String("/"))
        return false;
    // The added slash keeps /home/user2/x from passing as inside /home/user. It also means that
    // the home folder itself does not count as inside.
    return resolvedPath.startsWith(*home + QLatin1Char('/'));
}

QString AppFolders::userApplications()
{
    return AppPaths::xdgDataHome() + QStringLiteral("/applications");
}

QString AppFolders::flatpakApps()
{
    return AppPaths::xdgDataHome() + QStringLiteral("/flatpak/app");
}

QString AppFolders::flatpakApp(const QString& id)
{
    return flatpakApps() + QLatin1Char('/') + id;
}

QString AppFolders::flatpakExportedEntry(const QString& id)
{
    return AppPaths::xdgDataHome() + QStringLiteral("/flatpak/exports/share/applications/") + id
        + QStringLiteral(".desktop");
}

QString AppFolders::flatpakData(const QString& id)
{
    return AppPaths::homeDir() + QStringLiteral("/.var/app/") + id;
}

bool AppFolders::isSharedDataName(const QString& name)
{
    // Built on the first call and kept. The match is exact and case-sensitive, so "Trash" is
    // shared and "trash" is not.
    static const QSet<QString> shared{QStringLiteral("Trash"),     QStringLiteral("applications"),
                                      QStringLiteral("autostart"), QStringLiteral("desktop-directories"),
                                      QStringLiteral("flatpak"),   QStringLiteral("fonts"),
                                      QStringLiteral("icons"),     QStringLiteral("keyrings"),
                                      QStringLiteral("mime"),      QStringLiteral("sounds"),
                                      QStringLiteral("themes")};
    return shared.contains(name);
}

bool AppFolders::isSharedConfigName(const QString& name)
{
    return name == QLatin1String("autostart") || name == QLatin1String("systemd");
}

QStringList AppFolders::entryNames(const QString& folder)
{
    DIR* dir = ::opendir(PathCodec::encode(folder).constData());
    if (!dir)
        return {};
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(PathCodec::decode(name));
    }
    ::closedir(dir);
    return names;
}
