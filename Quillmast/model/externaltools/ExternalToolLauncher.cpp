/*
 * Checks that something exists at the tool's path, then passes the files to the DesktopOpener by
 * one of two routes, chosen by the file's name and kind.
 */
#include "Quillmast/model/externaltools/ExternalToolLauncher.h"

#include "Quillmast/model/externaltools/ExternalTool.h"
#include "Quillmast/model/externaltools/ExternalToolError.h"
#include "TessalCore/core/PathCodec.h"

#include <sys/stat.h>

namespace {

std::optional<struct stat> statOf(const QString& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a desktop entry counts as a regular file and a
    // dangling link as nothing there.
    if (::stat(PathCodec::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

}  // namespace

bool ExternalToolLauncher::isDesktopEntry(const QString& path)
{
    return path.endsWith(QLatin1String(".desktop"));
}

void ExternalToolLauncher::launch(const ExternalTool& tool, const QStringList& paths, DesktopOpener& desktop)
{
    // A relative path would name whatever lies below the application's own folder.
    const std::optional<struct stat> info
        = tool.path.startsWith(QLatin1Char('/')) ? statOf(tool.path) : std::nullopt;
    if (!info)
        throw ExternalToolError::toolNotFound(tool.path);
    // A folder named "x.desktop" is not a regular file and takes the executable route below.
    if (isDesktopEntry(tool.path) && S_ISREG(info->st_mode)) {
        desktop.openWithDesktopEntry(tool.path, paths);
        return;
    }
    desktop.startDetached(tool.path, tool.buildArguments(paths));
}
