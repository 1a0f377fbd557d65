#include "Quillmast/model/transfer/SftpTreeTransfer.h"

#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/transfer/TransferProgressAdapters.h"

#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/platform/PlatformError.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/transfer/TransferScope.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using Adapters = TransferProgressAdapters;

bool isLarge(qint64 size)
{
    return size >= TransferSettings::resumeMinimumBytes;
}

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Plain code-point order of the composed forms: no locale, upper case first.
bool namesInOrder(const QString& left, const QString& right)
{
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// Every name in folder, hidden ones included, sorted.
QStringList localNames(const QString& folder)
{
    const QByteArray encoded = PathCodec::encode(folder);
    DIR* directory = ::opendir(encoded.constData());
    if (!directory) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            throw TessalError::permissionDenied(folder);
        if (error == ENOENT)
            throw TessalError::notFound(folder);
        throw TessalError::unknown(PlatformError::fromErrno(error, folder));
    }
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names << PathCodec::decode(QByteArrayView(name.data(), qsizetype(name.size())));
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        throw TessalError::unknown(PlatformError::fromErrno(error, folder));
    std::sort(names.begin(), names.end(), namesInOrder);
    return names;
}

void makeLocalFolder(const QString& path)
{
    try {
        FolderMaker::make(path, true);
    } catch (const PlatformException& failure) {
        if (failure.error().code == EEXIST)
            throw TessalError::alreadyExists(path);
        throw TessalError::unknown(failure.error());
    }
}

// A folder of the upload's destination, and whether it was on the server
// before the transfer began. That is asked only when a name needs it (a
// composed name that may meet a decomposed one there), and a folder whose
// parent was not there was not either: a fresh destination costs no login
// before the batch.
struct RemoteFolder
{
    QString path;
    std::shared_ptr<RemoteFolder> parent;
    std::optional<bool> existed;

    bool existedBefore(SFTPProvider& sftp)
    {
        if (!existed)
            existed = (!parent || parent->existedBefore(sftp)) && sftp.exists(path);
        return *existed;
    }
};

struct UploadFolder
{
    QString local;
    std::shared_ptr<RemoteFolder> remote;
};

struct DownloadFile
{
    SFTPBatchFile file;
    FileItem item;
};

}  // namespace

SftpTreeTransfer::SftpTreeTransfer(SFTPProvider& sftp, TransferSettings settings)
    : m_sftp(sftp)
    , m_settings(std::move(settings))
{
}

void SftpTreeTransfer::upload(const QString& localPath, const QString& remotePath,
                              const TransferProgressFunction& progress,
                              const std::shared_ptr<TransferCancellationToken>& token)
{
    const bool resume = m_settings.resumeInterruptedTransfers();
    std::deque<UploadFolder> work{
        {localPath, std::make_shared<RemoteFolder>(RemoteFolder{remotePath, {}, {}})}};
    QStringList remoteDirectories{remotePath};
    QList<SFTPBatchFile> batch;
    QList<SFTPBatchFile> resumable;
    // Folders are followed through links, so a link back up the tree must
    // not start the walk over.
    std::set<std::pair<dev_t, ino_t>> visited;
    while (!work.empty()) {
        const UploadFolder folder = work.front();
        work.pop_front();
        struct stat status;
        if (::stat(PathCodec::encode(folder.local).constData(), &status) == 0
            && !visited.insert({status.st_dev, status.st_ino}).second)
            continue;
        RemoteFolder& remote = *folder.remote;
        for (const QString& name : localNames(folder.local)) {
            const QString candidate = m_settings.uploadName(name, m_sftp);
            const QString remoteName = candidate == name
                ? name
                : m_settings.uploadName(name, m_sftp, remote.path, remote.existedBefore(m_sftp));
            const QString localChild = childPath(folder.local, name);
            const QString remoteChild = childPath(remote.path, remoteName);
            const bool readable = ::stat(PathCodec::encode(localChild).constData(), &status) == 0;
            if (readable && S_ISDIR(status.st_mode)) {
                remoteDirectories << remoteChild;
                work.push_back(
                    {localChild,
                     std::make_shared<RemoteFolder>(RemoteFolder{remoteChild, folder.remote, {}})});
                continue;
            }
            // A FIFO or a device would keep sftp reading for ever; a socket cannot be read.
            if (readable && !S_ISREG(status.st_mode))
                continue;
            const qint64 size = readable ? status.st_size : 0;
            (resume && isLarge(size) ? resumable : batch).append({localChild, remoteChild, size});
        }
    }

    qint64 total = 0;
    for (const auto* list : {&batch, &resumable})
        for (const SFTPBatchFile& file : *list)
            total += file.size;
    const Adapters::BatchCallback report = Adapters::batchReporter(progress, total);
    qint64 bytesDone = 0;
    int filesDone = 0;
    m_sftp.transferBatch(true, batch, remoteDirectories, report, token);
    for (const SFTPBatchFile& file : batch)
        bytesDone += file.size;
    filesDone = int(batch.size());
    for (const SFTPBatchFile& file : resumable) {
        const Adapters::FractionCallback fileProgress
            = Adapters::perFileReporter(report, bytesDone, file.size, filesDone);
        // A file already on the server is replaced whole; resuming is for
        // the partial files of earlier attempts.
        if (m_settings.resumeInterruptedTransfers() && !m_sftp.exists(file.destination))
            m_sftp.uploadResumable(file.source, file.destination, fileProgress, token);
        else
            m_sftp.upload(file.source, file.destination, fileProgress, token);
        bytesDone += file.size;
        ++filesDone;
        if (report)
            report(bytesDone, filesDone);
    }
}

void SftpTreeTransfer::download(const QString& remotePath, const QString& localPath,
                                const TransferProgressFunction& progress,
                                const std::shared_ptr<TransferCancellationToken>& token)
{
    std::deque<std::pair<QString, QString>> work{{remotePath, localPath}};
    QList<SFTPBatchFile> batch;
    std::vector<DownloadFile> resumable;
    while (!work.empty()) {
        const auto [remoteFolder, localFolder] = work.front();
        work.pop_front();
        makeLocalFolder(localFolder);
        std::vector<FileItem> items = m_sftp.ls(remoteFolder, true).drain();
        std::sort(items.begin(), items.end(),
                  [](const FileItem& a, const FileItem& b) { return namesInOrder(a.name(), b.name()); });
        for (const FileItem& item : items) {
            const QString localChild = RemoteNames::localChild(localFolder, item.name());
            if (item.isDirectory())
                work.emplace_back(item.path(), localChild);
            else if (TransferDecisions(m_settings).shouldResumeRemoteDownload(item.size(), localChild))
                resumable.push_back({{item.path(), localChild, item.size()}, item});
            else
                batch.append({item.path(), localChild, item.size()});
        }
    }

    qint64 total = 0;
    for (const SFTPBatchFile& file : batch)
        total += file.size;
    for (const DownloadFile& entry : resumable)
        total += entry.file.size;
    const Adapters::BatchCallback report = Adapters::batchReporter(progress, total);
    qint64 bytesDone = 0;
    m_sftp.transferBatch(false, batch, {}, report, token);
    for (const SFTPBatchFile& file : batch)
        bytesDone += file.size;
    int filesDone = int(batch.size());
    for (const auto& [file, item] : resumable) {
        const Adapters::FractionCallback fileProgress
            = Adapters::perFileReporter(report, bytesDone, file.size, filesDone);
        if (TransferDecisions(m_settings).shouldResumeRemoteDownload(file.size, file.destination))
            m_sftp.downloadResumable(file.source, file.destination, file.size, item.modificationDate(),
                                     fileProgress, token);
        else
            m_sftp.download(file.source, file.destination, fileProgress, token, file.size);
        bytesDone += file.size;
        ++filesDone;
        if (report)
            report(bytesDone, filesDone);
    }
}

QCoro::Task<> uploadDirectoryToSFTP(QString localPath, QString remotePath, std::shared_ptr<SFTPProvider> sftp,
                                    TransferSettings settings, TransferProgressFunction progress,
                                    std::shared_ptr<TransferCancellationToken> cancellationToken)
{
    auto task = onIoPool(TransferScope::bound([=]() mutable {
        SftpTreeTransfer(*sftp, settings).upload(localPath, remotePath, progress, cancellationToken);
    }));
    co_await std::move(task);
}

QCoro::Task<> downloadDirectoryFromSFTP(QString remotePath, QString localPath,
                                        std::shared_ptr<SFTPProvider> sftp, TransferSettings settings,
                                        TransferProgressFunction progress,
                                        std::shared_ptr<TransferCancellationToken> cancellationToken)
{
    auto task = onIoPool(TransferScope::bound([=]() mutable {
        SftpTreeTransfer(*sftp, settings).download(remotePath, localPath, progress, cancellationToken);
    }));
    co_await std::move(task);
}
