#include "Quillmast/model/transfer/ProviderTreeWalk.h"

#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/DirectoryReader.h"
#include "TessalCore/local/FileDescriptor.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace {

QString remoteChild(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void stopIfCancelled()
{
    const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current();
    if (!token)
        return;
    token->waitWhilePaused();
    if (token->isCancelled())
        throw TessalError::operationCancelled();
}

// Hidden entries included, in the order the file system gives them.
std::vector<QString> localEntryNames(const QString& folder)
{
    const FileDescriptor fd(
        ::open(PathCodec::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        throw LocalErrorMapper::lookupError(errno, folder);
    std::vector<QString> names;
    try {
        for (const QByteArray& name : DirectoryReader::names(fd.get(), folder, true))
            names.push_back(PathCodec::decode(name));
    } catch (const PlatformException& failure) {
        throw TessalError::unknown(failure.error());
    }
    return names;
}

// Links followed; what cannot be resolved counts as a file.
std::optional<FileIdentity> folderIdentity(const QString& path)
{
    struct stat status;
    if (::stat(PathCodec::encode(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

void makeLocalFolder(const QString& path)
{
    try {
        FolderMaker::make(path, true);
    } catch (const PlatformException& failure) {
        throw LocalErrorMapper::writeError(int(failure.error().code), failure.error().path);
    }
}

}  // namespace

ProviderTreeWalk::ProviderTreeWalk(const TransferSettings& settings)
    : m_settings(settings)
{
}

void ProviderTreeWalk::uploadDirectoryToProvider(const QString& localPath, const QString& remotePath,
                                                 TessalProvider& provider, bool normalizeNames,
                                                 bool remoteMayExist) const
{
    QList<FileIdentity> ancestors;
    upload({provider, nullptr, normalizeNames}, localPath, remotePath, remoteMayExist, ancestors);
}

void ProviderTreeWalk::uploadDirectoryToFTP(const QString& localPath, const QString& remotePath,
                                            FTPProvider& ftp, bool remoteMayExist) const
{
    QList<FileIdentity> ancestors;
    upload({ftp, &ftp, true}, localPath, remotePath, remoteMayExist, ancestors);
}

void ProviderTreeWalk::downloadDirectoryFromProvider(const QString& remotePath, const QString& localPath,
                                                     TessalProvider& provider) const
{
    download(remotePath, localPath, provider, nullptr);
}

void ProviderTreeWalk::downloadDirectoryFromFTP(const QString& remotePath, const QString& localPath,
                                                FTPProvider& ftp) const
{
    download(remotePath, localPath, ftp, &ftp);
}

void ProviderTreeWalk::upload(const Upload& walk, const QString& localPath, const QString& remotePath,
                              bool remoteMayExist, QList<FileIdentity>& ancestors) const
{
    stopIfCancelled();
    const bool probes = remoteMayExist && (walk.ftp || walk.normalizeNames);
    const bool folderExisted = probes && walk.provider.exists(remotePath);
    walk.provider.mkdir(remotePath, true);
    const std::optional<FileIdentity> self = folderIdentity(localPath);
    if (self)
        ancestors.append(*self);
    for (const QString& name : localEntryNames(localPath)) {
        stopIfCancelled();
        const QString local = localPath + QLatin1Char('/') + name;
        const QString remoteName = walk.normalizeNames
            ? m_settings.uploadName(name, walk.provider, remotePath, folderExisted)
            : name;
        const QString remote = remoteChild(remotePath, remoteName);
        if (const std::optional<FileIdentity> folder = folderIdentity(local)) {
            if (!ancestors.contains(*folder))
                upload(walk, local, remote, folderExisted, ancestors);
            continue;
        }
        if (walk.ftp)
            walk.ftp->upload(local, remote);
        else
            walk.provider.writeStream(remote, RegularFileReader::openSource(local), true);
    }
    if (self)
        ancestors.removeLast();
}

void ProviderTreeWalk::download(const QString& remotePath, const QString& localPath, TessalProvider& provider,
                                FTPProvider* ftp) const
{
    stopIfCancelled();
    makeLocalFolder(localPath);
    std::vector<FileItem> entries;
    AsyncStream<FileItem> listing = provider.ls(remotePath, true);
    while (std::optional<FileItem> item = listing.next())
        entries.push_back(std::move(*item));
    for (const FileItem& entry : entries) {
        stopIfCancelled();
        const QString local = RemoteNames::localChild(localPath, entry.name());
        if (entry.isDirectory()) {
            download(entry.path(), local, provider, ftp);
            continue;
        }
        if (ftp) {
            ftp->download(entry.path(), local);
            continue;
        }
        StagedFileWriter file(local);
        provider.readStream(entry.path(), [&](const QByteArray& piece) { file.append(piece); });
        file.commit(true);
    }
}
