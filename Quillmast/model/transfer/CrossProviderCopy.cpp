#include "Quillmast/model/transfer/CrossProviderCopy.h"

#include "Quillmast/model/transfer/ServerTreeCopy.h"
#include "Quillmast/model/transfer/SftpFileTransfer.h"
#include "Quillmast/model/transfer/SftpTreeTransfer.h"

#include "Quillmast/model/transfer/StagingItem.h"
#include "Quillmast/model/transfer/TransferProgressAdapters.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/ftp/FTPProvider.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/s3/S3Provider.h"
#include "TessalCore/sftp/SFTPProvider.h"

namespace {

using Adapters = TransferProgressAdapters;

// A size hint only for a size known to be real.
std::optional<qint64> hintFor(qint64 size)
{
    return size > 0 ? std::optional<qint64>(size) : std::nullopt;
}

// Reports bytes through a fraction of the expected size as they pass.
class ByteCounter
{
public:
    ByteCounter(qint64 expected, std::function<void(double)> report)
        : m_expected(expected)
        , m_report(std::move(report))
    {
    }

    void count(qint64 bytes)
    {
        m_done += bytes;
        if (m_report && m_expected > 0)
            m_report(double(m_done) / double(m_expected));
    }

private:
    qint64 m_expected;
    std::function<void(double)> m_report;
    qint64 m_done = 0;
};

// Two SFTP servers copy between themselves, directly or through a relay
// here, without a staging copy on this disk.
std::optional<ServerTreeCopy> serverPair(const ItemTransferRequest& request)
{
    auto* source = dynamic_cast<SFTPProvider*>(request.sourceProvider.get());
    auto* destination = dynamic_cast<SFTPProvider*>(request.destProvider.get());
    if (!source || !destination)
        return std::nullopt;
    return ServerTreeCopy(*source, *destination);
}

void requireAbsent(TessalProvider& provider, const QString& path)
{
    const Existence existence = provider.existence(path);
    if (existence.isYes())
        throw TessalError::alreadyExists(path);
    // A destination that cannot be looked at is never written over blindly.
    if (existence.isUnknown())
        throw *existence.error;
}

}  // namespace

CrossProviderCopy::CrossProviderCopy(const TransferSettings& settings)
    : m_settings(settings)
    , m_decisions(settings)
    , m_walk(settings)
{
}

void CrossProviderCopy::run(const ItemTransferRequest& request) const
{
    TessalProvider& source = *request.sourceProvider;
    TessalProvider& destination = *request.destProvider;
    const FileItem& item = request.item;
    if (TransferDecisions::isSameStorageBackend(source, destination)) {
        const ProgressCallback reporter = Adapters::operationReporter(request.progress);
        if (TransferDecisions::isLocalProvider(source))
            copyLocally(request, item.path(), request.destPath);
        else if (auto* s3 = dynamic_cast<S3Provider*>(&source))
            s3->cp(item.path(), request.destPath, request.overwrite, reporter, request.cancellationToken);
        else
            source.cp(item.path(), request.destPath, request.overwrite, reporter);
        return;
    }
    const std::optional<QString> sourceLocal = TransferDecisions::localPathOf(source, item.path());
    const std::optional<QString> destinationLocal
        = TransferDecisions::localPathOf(destination, request.destPath);
    if (sourceLocal && destinationLocal) {
        copyLocally(request, *sourceLocal, *destinationLocal);
        return;
    }
    if (!request.overwrite)
        requireAbsent(destination, request.destPath);
    if (item.isDirectory())
        copyFolder(request, sourceLocal, destinationLocal);
    else
        copyFile(request, sourceLocal, destinationLocal);
}

void CrossProviderCopy::transferSftpFolder(SftpDirection direction, const QString& localPath,
                                           const QString& remotePath, SFTPProvider& sftp,
                                           const TransferProgressFunction& progress,
                                           const std::shared_ptr<TransferCancellationToken>& token) const
{
    SftpTreeTransfer tree(sftp, m_settings);
    if (direction == SftpDirection::upload)
        tree.upload(localPath, remotePath, progress, token);
    else
        tree.download(remotePath, localPath, progress, token);
}

void CrossProviderCopy::copyLocally(const ItemTransferRequest& request, const QString& source,
                                    const QString& destination) const
{
    LocalProvider local(QStringLiteral("/"));
    const ProgressCallback reporter = Adapters::operationReporter(request.progress);
    if (m_decisions.shouldResumeLocalCopy(request.item, destination))
        local.copyFileResumable(source, destination, reporter);
    else
        local.cp(source, destination, request.overwrite, reporter, hintFor(request.sizeHint));
}

void CrossProviderCopy::copyFolder(const ItemTransferRequest& request,
                                   const std::optional<QString>& sourceLocal,
                                   const std::optional<QString>& destinationLocal) const
{
    TessalProvider& source = *request.sourceProvider;
    TessalProvider& destination = *request.destProvider;
    auto* sourceSftp = dynamic_cast<SFTPProvider*>(&source);
    auto* destinationSftp = dynamic_cast<SFTPProvider*>(&destination);
    if (sourceLocal && destinationSftp) {
        transferSftpFolder(SftpDirection::upload, *sourceLocal, request.destPath, *destinationSftp,
                           request.progress, request.cancellationToken);
    } else if (sourceSftp && destinationLocal) {
        transferSftpFolder(SftpDirection::download, *destinationLocal, request.item.path(), *sourceSftp,
                           request.progress, request.cancellationToken);
    } else if (auto* ftp = dynamic_cast<FTPProvider*>(&destination); ftp && sourceLocal) {
        m_walk.uploadDirectoryToFTP(*sourceLocal, request.destPath, *ftp, true);
    } else if (auto* ftp = dynamic_cast<FTPProvider*>(&source); ftp && destinationLocal) {
        m_walk.downloadDirectoryFromFTP(request.item.path(), *destinationLocal, *ftp);
    } else if (sourceLocal) {
        m_walk.uploadDirectoryToProvider(*sourceLocal, request.destPath, destination, true, true);
    } else if (destinationLocal) {
        m_walk.downloadDirectoryFromProvider(request.item.path(), *destinationLocal, source);
    } else if (const auto servers = serverPair(request); servers && servers->isPossible()) {
        servers->copyFolder(request.item.path(), request.destPath, request.progress,
                            request.cancellationToken);
    } else {
        // Every remote name arrives as the source listed it: no
        // normalisation, so no probe either.
        const StagingItem staging(request.item.name());
        m_walk.downloadDirectoryFromProvider(request.item.path(), staging.path(), source);
        m_walk.uploadDirectoryToProvider(staging.path(), request.destPath, destination, false, true);
    }
}

void CrossProviderCopy::copyFile(const ItemTransferRequest& request,
                                 const std::optional<QString>& sourceLocal,
                                 const std::optional<QString>& destinationLocal) const
{
    if (sourceLocal) {
        // A local source needs no staging copy: it is delivered from where it is.
        deliver(request, *sourceLocal, Leg::direct, Adapters::fractionReporter(request.progress));
        return;
    }
    if (destinationLocal) {
        fetch(request, *destinationLocal, Leg::direct, Adapters::fractionReporter(request.progress));
        return;
    }
    if (const auto servers = serverPair(request); servers && servers->isPossible()) {
        servers->copyFile(request.item.path(), request.destPath, request.item.size(), request.progress,
                          request.cancellationToken);
        return;
    }
    const StagingItem staging(request.item.name());
    fetch(request, staging.path(), Leg::staged, Adapters::firstHalfReporter(request.progress));
    if (request.progress)
        Adapters::firstHalfReporter(request.progress)(1.0);
    deliver(request, staging.path(), Leg::staged, Adapters::secondHalfReporter(request.progress));
}

void CrossProviderCopy::fetch(const ItemTransferRequest& request, const QString& localPath, Leg leg,
                              const std::function<void(double)>& progress) const
{
    TessalProvider& source = *request.sourceProvider;
    const FileItem& item = request.item;
    // The staging copy is this copy's own.
    const bool overwrite = leg == Leg::staged || request.overwrite;
    // Each route writes under a temporary name and renames once complete.
    if (auto* sftp = dynamic_cast<SFTPProvider*>(&source)) {
        // A partial file is kept for the next attempt only on this disk:
        // not in a mounted share, nor in a staging folder made afresh each time.
        if (leg == Leg::direct && TransferDecisions::isLocalProvider(*request.destProvider))
            SftpFileTransfer(*sftp, m_settings)
                .download(item, localPath, overwrite, progress, request.cancellationToken);
        else
            sftp->download(item.path(), localPath, progress, request.cancellationToken, hintFor(item.size()),
                           overwrite);
        return;
    }
    if (auto* ftp = dynamic_cast<FTPProvider*>(&source)) {
        ftp->download(item.path(), localPath, progress, overwrite);
        return;
    }
    if (auto* s3 = dynamic_cast<S3Provider*>(&source)) {
        s3->downloadFileResumable(item.path(), localPath, overwrite, progress, request.cancellationToken);
        return;
    }
    StagedFileWriter file(localPath);
    ByteCounter counter(item.size(), progress);
    source.readStream(item.path(), [&](const QByteArray& piece) {
        file.append(piece);
        counter.count(piece.size());
    });
    file.commit(overwrite);
}

void CrossProviderCopy::deliver(const ItemTransferRequest& request, const QString& localPath, Leg leg,
                                const std::function<void(double)>& progress) const
{
    TessalProvider& destination = *request.destProvider;
    if (auto* sftp = dynamic_cast<SFTPProvider*>(&destination)) {
        // A staging copy is made afresh by every attempt: nothing to resume.
        if (leg == Leg::direct)
            SftpFileTransfer(*sftp, m_settings)
                .upload(localPath, request.destPath, request.item.size(), progress,
                        request.cancellationToken);
        else
            sftp->upload(localPath, request.destPath, progress, request.cancellationToken);
        return;
    }
    if (auto* ftp = dynamic_cast<FTPProvider*>(&destination)) {
        ftp->upload(localPath, request.destPath, progress, request.overwrite);
        return;
    }
    if (auto* s3 = dynamic_cast<S3Provider*>(&destination)) {
        s3->uploadFile(localPath, request.destPath, request.overwrite,
                       m_settings.resumeInterruptedTransfers(), progress, request.cancellationToken);
        return;
    }
    const ByteStream::Source file = RegularFileReader::openSource(localPath);
    auto counter = std::make_shared<ByteCounter>(request.item.size(), progress);
    destination.writeStream(
        request.destPath,
        [file, counter] {
            QByteArray piece = file();
            counter->count(piece.size());
            return piece;
        },
        request.overwrite);
}
