#include "Quillmast/model/transfer/FolderRemoval.h"

#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <unistd.h>

namespace {

std::optional<QString> localPathOf(TessalProvider& provider, const QString& path)
{
    if (typeid(provider) == typeid(LocalProvider))
        return path;
    if (const auto* mounted = dynamic_cast<const MountBackedProvider*>(&provider))
        return mounted->resolvedLocalPath(path);
    return std::nullopt;
}

}  // namespace

bool FolderRemoval::removeFolderIfEmpty(TessalProvider& provider, const QString& path)
{
    try {
        return listsEmpty(provider, path) && removeEmpty(provider, path);
    } catch (...) {
        return false;
    }
}

bool FolderRemoval::listsEmpty(TessalProvider& provider, const QString& path)
{
    AsyncStream<FileItem> listing = provider.ls(path, true);
    const bool empty = !listing.next().has_value();
    listing.cancel();
    return empty;
}

bool FolderRemoval::removeEmpty(TessalProvider& provider, const QString& path)
{
    if (typeid(provider) == typeid(SFTPProvider)) {
        static_cast<SFTPProvider&>(provider).removeEmptyDirectory(path);
        return true;
    }
    // rmdir refuses a folder that gained an entry after the listing, in the
    // same step that would remove it; a second look and then a removal
    // would leave a gap in between.
    if (const std::optional<QString> local = localPathOf(provider, path))
        return ::rmdir(PathCodec::encode(*local).constData()) == 0;
    provider.rm(path, false);
    return true;
}
