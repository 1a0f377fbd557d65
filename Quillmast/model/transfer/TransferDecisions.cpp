/*
 * Answers what a transfer asks before it picks its way: whether two providers share storage, where
 * a path lies locally, what a tree holds, and whether a file goes through a partial file. The two
 * resume questions check the setting first and then share resumesInto, so copies and downloads
 * follow the same rule.
 */
#include "Quillmast/model/transfer/TransferDecisions.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/ProviderLocalPath.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/local/VolumeCaseSensitivity.h"

#include <vector>

namespace {

QString childKey(const QString& parentKey, const QString& name)
{
    // An empty parent key stands for the root, so its child "a" gets the key "a" and the child "b"
    // of that gets "a/b".
    return parentKey.isEmpty() ? name : parentKey + QLatin1Char('/') + name;
}

}  // namespace

TransferDecisions::TransferDecisions(const TransferSettings& settings)
    : m_settings(settings)
{
}

bool TransferDecisions::isSameStorageBackend(const TessalProvider& first, const TessalProvider& second)
{
    return first.sharesStorageWith(second);
}

bool TransferDecisions::isLocalProvider(const TessalProvider& provider)
{
    return provider.traits().isLocalDisk;
}

std::optional<QString> TransferDecisions::localPathOf(const TessalProvider& provider, const QString& path)
{
    return providerLocalPath(provider, path);
}

TransferTree TransferDecisions::transferTree(TessalProvider& provider, const QString& root)
{
    TransferTree tree;
    // Folders wait here with their keys instead of recursing. The order of visits does not matter,
    // as the map sorts by key.
    std::vector<std::pair<QString, QString>> pending{{root, QString()}};
    while (!pending.empty()) {
        const auto [folder, key] = pending.back();
        pending.pop_back();
        AsyncStream<FileItem> listing = provider.ls(folder, true);
        while (std::optional<FileItem> item = listing.next()) {
            const QString itemKey = childKey(key, item->name());
            tree.insert(itemKey, {item->isDirectory(), item->isSymlink(), item->size(), item->path()});
            // Entering links could lead round in a loop.
            if (item->isDirectory() && !item->isSymlink())
                pending.emplace_back(item->path(), itemKey);
        }
    }
    return tree;
}

bool TransferDecisions::volumeIsCaseSensitive(const QString& localPath)
{
    return VolumeCaseSensitivity::of(localPath).value_or(false);
}

bool TransferDecisions::shouldResumeLocalCopy(const FileItem& item, const QString& realDest) const
{
    if (!m_settings.resumeInterruptedTransfers() || item.isDirectory() || item.isSymlink())
        return false;
    return resumesInto(item.size(), realDest);
}

bool TransferDecisions::shouldResumeRemoteDownload(qint64 size, const QString& localPath) const
{
    if (!m_settings.resumeInterruptedTransfers())
        return false;
    return resumesInto(size, localPath);
}

bool TransferDecisions::resumesInto(qint64 size, const QString& localPath) const
{
    // An existing destination rules out resuming whatever the size, even with a partial file
    // beside it.
    if (LocalFileInfo::itemExists(localPath))
        return false;
    // A file below the minimum still qualifies when a partial file is already there, so that an
    // earlier attempt is continued.
    return size >= TransferSettings::resumeMinimumBytes
        || LocalFileInfo::itemExists(localPath + PartialFiles::partialSuffix);
}
