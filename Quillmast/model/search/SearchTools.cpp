/*
 * Looks for installed command-line tools on disk and decides whether plocate can be used. The
 * search tries every name in one folder before the next, so folder order outranks name order. The
 * plocate check builds on it and also needs a database that the user, or the tool through its
 * group, may read.
 */
#include "Quillmast/model/search/SearchTools.h"

#include "TessalCore/core/PathCodec.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const QString& path)
{
    const QByteArray encoded = PathCodec::encode(path);
    struct stat status
    {
    };
    // Folders can pass the X_OK check too, so the regular-file test is what keeps them out.
    return ::stat(encoded.constData(), &status) == 0 && S_ISREG(status.st_mode)
        && ::access(encoded.constData(), X_OK) == 0;
}

}  // namespace

std::optional<QString> SearchTools::find(const QStringList& names) const
{
    for (const QString& folder : searchFolders) {
        for (const QString& name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (isExecutableFile(path))
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QString> SearchTools::plocate() const
{
    const std::optional<QString> tool = find({QStringLiteral("plocate")});
    if (!tool)
        return std::nullopt;
    const QByteArray database = PathCodec::encode(locateDatabase);
    struct stat databaseStatus
    {
    };
    if (::stat(database.constData(), &databaseStatus) != 0 || !S_ISREG(databaseStatus.st_mode))
        return std::nullopt;
    if (::access(database.constData(), R_OK) == 0)
        return tool;
    struct stat toolStatus
    {
    };
    // A set-group-ID tool runs with its file's group, so it can read a database the user cannot. A
    // database of mode 0640 and a tool of mode 2755 pass when both have the same group.
    const bool readsAsItsGroup = ::stat(PathCodec::encode(*tool).constData(), &toolStatus) == 0
        && (toolStatus.st_mode & S_ISGID) && toolStatus.st_gid == databaseStatus.st_gid
        && (databaseStatus.st_mode & S_IRGRP);
    return readsAsItsGroup ? tool : std::nullopt;
}

const SearchTools& SearchTools::system()
{
    static const SearchTools tools;
    return tools;
}
