/*
 * Finds the sync folders of cloud drive clients in a home folder and reads the account from the
 * folder's name. googleDrive() and oneDrive() each give firstEntry() a function that maps an
 * entry's name to an account or to nothing, and firstEntry() walks the folder and builds the
 * result. dropbox() looks for one fixed name, so it needs no walk.
 */
#include "TessalCore/cloud/CloudSyncFolders.h"

#include "TessalCore/core/PathCodec.h"

#include <QDir>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>

namespace CloudSyncFolders {

namespace {

// The first entry of home, in listing order, for which account() tells one.
std::optional<CloudSyncFolder>
firstEntry(const QString& home, const std::function<std::optional<QString>(const QString&)>& account)
{
    DIR* folder = ::opendir(PathCodec::encode(home).constData());
    if (!folder)
        return std::nullopt;
    std::optional<CloudSyncFolder> found;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = PathCodec::decode(entry->d_name);
        if (const std::optional<QString> named = account(name)) {
            found = CloudSyncFolder{QDir(home).filePath(name), *named};
            break;
        }
    }
    ::closedir(folder);
    return found;
}

std::optional<QString> after(const QString& name, QLatin1StringView prefix)
{
    if (!name.startsWith(prefix))
        return std::nullopt;
    // A name that is only the prefix gives an empty account, which still counts as a match.
    return name.mid(prefix.size());
}

}  // namespace

std::optional<CloudSyncFolder> googleDrive(const QString& home)
{
    return firstEntry(home,
                      [](const QString& name) { return after(name, QLatin1StringView("GoogleDrive-")); });
}

std::optional<CloudSyncFolder> oneDrive(const QString& home)
{
    return firstEntry(home, [](const QString& name) -> std::optional<QString> {
        // "OneDrive-Work" gives "Work"; plain "OneDrive" lacks the hyphen and falls to the exact
        // comparison below.
        if (auto account = after(name, QLatin1StringView("OneDrive-")))
            return account;
        if (name == QLatin1StringView("OneDrive"))
            return QStringLiteral("Personal");
        return std::nullopt;
    });
}

std::optional<QString> dropbox(const QString& home)
{
    const QString path = QDir(home).filePath(QStringLiteral("Dropbox"));
    struct stat info;
    // lstat() does not follow links, so a symbolic link named "Dropbox" counts even if its target
    // is gone.
    if (::lstat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return path;
}

QString home()
{
    return QDir::homePath();
}

}  // namespace CloudSyncFolders
