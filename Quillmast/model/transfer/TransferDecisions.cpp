#include "Quillmast/model/transfer/TransferDecisions.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/MountBackedProvider.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalFileInfo.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/local/VolumeCaseSensitivity.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"

#include <typeinfo>
#include <vector>

namespace {

template <typename Provider> const Provider* exactly(const TessalProvider& provider)
{
    return typeid(provider) == typeid(Provider) ? static_cast<const Provider*>(&provider) : nullptr;
}

QString childKey(const QString& parentKey, const QString& name)
{
    return parentKey.isEmpty() ? name : parentKey + QLatin1Char('/') + name;
}

}  // namespace

TransferDecisions::TransferDecisions(const TransferSettings& settings)
    : m_settings(settings)
{
}

bool TransferDecisions::isSameStorageBackend(const TessalProvider& first, const TessalProvider& second)
{
    if (exactly<LocalProvider>(first) && exactly<LocalProvider>(second))
        return true;
    if (const auto* a = exactly<SFTPProvider>(first)) {
        const auto* b = exactly<SFTPProvider>(second);
        return b && a->connectionConfig() == b->connectionConfig();
    }
    if (const auto* a = exactly<FTPProvider>(first)) {
        const auto* b = exactly<FTPProvider>(second);
        return b && a->connectionConfig() == b->connectionConfig();
    }
    if (const auto* a = exactly<S3Provider>(first)) {
        const auto* b = exactly<S3Provider>(second);
        return b && a->connectionConfig() == b->connectionConfig();
    }
    return false;
}

bool TransferDecisions::isLocalProvider(const TessalProvider& provider)
{
    return exactly<LocalProvider>(provider);
}

std::optional<QString> TransferDecisions::localPathOf(const TessalProvider& provider, const QString& path)
{
    if (exactly<LocalProvider>(provider))
        return path;
    if (const auto* mounted = dynamic_cast<const MountBackedProvider*>(&provider))
        return mounted->resolvedLocalPath(path);
    return std::nullopt;
}

TransferTree TransferDecisions::transferTree(TessalProvider& provider, const QString& root)
{
    TransferTree tree;
    std::vector<std::pair<QString, QString>> pending{{root, QString()}};
    while (!pending.empty()) {
        const auto [folder, key] = pending.back();
        pending.pop_back();
        AsyncStream<FileItem> listing = provider.ls(folder, true);
        while (std::optional<FileItem> item = listing.next()) {
            const QString itemKey = childKey(key, item->name());
            tree.insert(itemKey, {item->isDirectory(), item->isSymlink(), item->size(), item->path()});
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

bool TransferDecisions::removeFolderIfEmpty(TessalProvider& provider, const QString& folder)
{
    try {
        AsyncStream<FileItem> listing = provider.ls(folder, true);
        if (listing.next())
            return false;
        if (auto* sftp = dynamic_cast<SFTPProvider*>(&provider)) {
            sftp->removeEmptyDirectory(folder);
            return true;
        }
        // Removing a folder with entries fails on every provider here
        // (notAFile locally), so an entry that arrived since the listing
        // is never removed with it.
        provider.rm(folder, false);
        return true;
    } catch (...) {
        return false;
    }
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
    if (LocalFileInfo::itemExists(localPath))
        return false;
    return size >= TransferSettings::resumeMinimumBytes
        || LocalFileInfo::itemExists(localPath + PartialFiles::partialSuffix);
}
