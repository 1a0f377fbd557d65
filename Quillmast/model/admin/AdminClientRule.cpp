/*
 * Decides whether a program may be a client by checking the real file and then the folders above
 * it, up to the root. refusal() stops at the first check that fails and returns its text, so an
 * empty string means that all of them passed.
 */
#include "Quillmast/model/admin/AdminClientRule.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalPath.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool onlyRootMayChange(const struct stat& status)
{
    const bool othersMayWrite = status.st_mode & (S_IWGRP | S_IWOTH);
    return status.st_uid == 0 && (!othersMayWrite || (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)));
}

}  // namespace

namespace AdminClientRule {

QString refusal(const QString& path)
{
    // Links are resolved first, so the checks meet the real file; a path that does not exist gives
    // an empty string.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    struct stat status
    {
    };
    if (canonical.isEmpty() || ::stat(PathCodec::encode(canonical).constData(), &status) != 0
        || !S_ISREG(status.st_mode) || !(status.st_mode & S_IXUSR) || !onlyRootMayChange(status))
        return QStringLiteral("The program must be an executable file that only root may change: %1")
            .arg(path);
    // For /opt/a/b this checks /opt/a, /opt and then /.
    for (QString folder = LocalPath::parent(canonical);; folder = LocalPath::parent(folder)) {
        if (::stat(PathCodec::encode(folder).constData(), &status) != 0 || !onlyRootMayChange(status))
            return QStringLiteral("The program's folder may be changed by others than root: %1").arg(folder);
        if (folder == QLatin1String("/") || folder.isEmpty())
            return {};
    }
}

}  // namespace AdminClientRule
