#include "Quillmast/model/transfer/FolderRemoval.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/transfer/TransferLog.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"

#include <unistd.h>

bool FolderRemoval::removeFolderIfEmpty(TessalProvider& provider, const QString& path)
{
    try {
        return listsEmpty(provider, path) && removeEmpty(provider, path);
    } catch (...) {
        qCDebug(lcTransfer) << "folder left:" << path << UserFacingError::ofCurrent().description;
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
    // rmdir refuses a folder that gained an entry after the listing, in the
    // same step that would remove it; a second look and then a removal
    // would leave a gap in between.
    if (const std::optional<QString> local = providerLocalPath(provider, path))
        return ::rmdir(PathCodec::encode(*local).constData()) == 0;
    provider.removeEmptyDirectory(path);
    return true;
}
