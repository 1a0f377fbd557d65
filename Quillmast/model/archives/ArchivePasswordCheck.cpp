/*
 * Walks the archive's folders breadth-first from the root to pick one file, then reads that file
 * and discards its bytes, so an exception is the only sign of failure.
 */
#include "Quillmast/model/archives/ArchivePasswordCheck.h"

#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/TessalProvider.h"

#include <QStringList>

#include <optional>

namespace {

// The smallest non-empty file below the root: the cheapest read that
// still has to decrypt.
std::optional<FileItem> smallestFile(TessalProvider& provider)
{
    std::optional<FileItem> smallest;
    QStringList folders{QStringLiteral("/")};
    while (!folders.isEmpty()) {
        for (const FileItem& item : provider.ls(folders.takeFirst(), true).drain()) {
            // With sizes 0, 9, 4 and 4 the first 4 wins: an equal size does not replace it.
            if (item.isDirectory())
                folders.append(item.path());
            else if (item.size() > 0 && (!smallest || item.size() < smallest->size()))
                smallest = item;
        }
    }
    return smallest;
}

}  // namespace

void ArchivePasswordCheck::readSmallestFile(TessalProvider& provider)
{
    if (const std::optional<FileItem> file = smallestFile(provider))
        provider.readStream(file->path(), [](const QByteArray&) {});
}
