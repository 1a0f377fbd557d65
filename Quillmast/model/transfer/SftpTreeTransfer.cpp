/*
 * Moves a folder tree in two stages: a walk first sorts the files into a batch list and a
 * resumable list, then the batch goes in one call and the resumable files follow one at a time
 * through SftpFileTransfer. Upload lets LocalTreeWalk drive an UploadPlan, while download walks
 * the server's listings itself and makes the local folders as it goes. Both sum the sizes of the
 * two lists before sending, so progress has a fixed total, and carry bytesDone and filesDone from
 * the batch into the single files. The two coroutines at the end run this blocking work on the I/O
 * pool.
 */
#include "Quillmast/model/transfer/SftpTreeTransfer.h"

#include "Quillmast/model/transfer/LocalTreeWalk.h"
#include "Quillmast/model/transfer/ProviderTreeWalk.h"
#include "Quillmast/model/transfer/SftpFileTransfer.h"
#include "Quillmast/model/transfer/TransferDecisions.h"
#include "Quillmast/model/transfer/TransferProgressAdapters.h"

#include "Quillmast/model/async/Background.h"
#include "TessalCore/core/BatchTransferAbility.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/PartialFiles.h"
#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Adapters = TransferProgressAdapters;

// A folder of the upload's destination, and whether it was on the server
// before the transfer began. That is asked only when a name needs it (a
// composed name that may meet a decomposed one there), and a folder whose
// parent was not there was not either: a fresh destination costs no login
// before the batch.
struct RemoteFolder
{
    QString path;
    std::shared_ptr<RemoteFolder> parent;
    // Empty until the first question; after that the answer is kept for every name in this folder.
    std::optional<bool> existed;

    // Must be asked before the batch makes the folders, or a new one would count as old. For a
    // missing /a, asking about /a/b/c climbs to /a and makes one exists call; the false found
    // there settles b and c without another.
    bool existedBefore(TessalProvider& server)
    {
        if (!existed)
            existed = (!parent || parent->existedBefore(server)) && server.exists(path);
        return *existed;
    }
};

// The plan of an upload, made by one walk before anything is sent: the
// server folders to make, parents first, and the files split into the batch
// and, with resume on, the large ones.
class UploadPlan : public LocalTreeWalk::Visitor
{
public:
    // The destination itself is the bottom of the folder stack, so m_folders.back() is valid for
    // entries directly under the root. The references are only borrowed and must outlive the plan.
    UploadPlan(TessalProvider& server, const TransferSettings& settings, const SftpFileTransfer& files,
               const QString& remotePath)
        : m_server(server)
        , m_settings(settings)
        , m_files(files)
        , m_folders{std::make_shared<RemoteFolder>(RemoteFolder{remotePath, {}, {}})}
    {
        remoteDirectories << remotePath;
    }

    void enterFolder(const LocalTreeWalk::Entry& folder) override
    {
        // Resolved before the push, while the top of the stack is still this folder's parent.
        // leaveFolder must match each call, or later entries would land under the wrong folder.
        const QString remote = remoteOf(folder);
        remoteDirectories << remote;
        m_folders.push_back(std::make_shared<RemoteFolder>(RemoteFolder{remote, m_folders.back(), {}}));
    }
    void leaveFolder() override { m_folders.pop_back(); }

    void visitFile(const LocalTreeWalk::Entry& file) override
    {
        // A FIFO or a device would keep sftp reading for ever; a socket cannot be read.
        if (file.kind == LocalTreeWalk::Entry::Kind::specialFile)
            return;
        (m_files.mayResumeUpload(file.size) ? resumable : batch)
            .append({file.path, remoteOf(file), file.size});
    }

    QStringList remoteDirectories;
    // In an upload, source is the local path and destination the server path; a download fills
    // them the other way round.
    QList<BatchTransferFile> batch;
    QList<BatchTransferFile> resumable;

private:
    QString remoteOf(const LocalTreeWalk::Entry& entry) const
    {
        // A reference into the shared node, so an answer found by existedBefore serves the
        // siblings too.
        RemoteFolder& folder = *m_folders.back();
        // The short form of uploadName needs no server lookup. When it leaves the name as it is,
        // the name is used directly and existedBefore is never called.
        if (m_settings.uploadName(entry.name, m_server) == entry.name)
            return LocalPath::child(folder.path, entry.name);
        return LocalPath::child(
            folder.path,
            m_settings.uploadName(entry.name, m_server, folder.path, folder.existedBefore(m_server)));
    }

    TessalProvider& m_server;
    const TransferSettings& m_settings;
    const SftpFileTransfer& m_files;
    std::vector<std::shared_ptr<RemoteFolder>> m_folders;
};

// The batch needs only paths and a size, but SftpFileTransfer::download takes the listed item, so
// it is kept beside them.
struct DownloadFile
{
    BatchTransferFile file;
    FileItem item;
};

}  // namespace

SftpTreeTransfer::SftpTreeTransfer(SFTPProvider& sftp, TransferSettings settings)
    : SftpTreeTransfer(sftp, sftp, sftp, std::move(settings))
{
}

// The server and its abilities are held by reference and must outlive this object; the settings
// are its own.
SftpTreeTransfer::SftpTreeTransfer(TessalProvider& server, FileTransferAbility& files,
                                   BatchTransferAbility& batches, TransferSettings settings)
    : m_server(server)
    , m_files(files)
    , m_batches(batches)
    , m_settings(std::move(settings))
{
}

void SftpTreeTransfer::upload(const QString& localPath, const QString& remotePath,
                              const TransferProgressFunction& progress)
{
    SftpFileTransfer files(m_files, m_settings);
    UploadPlan plan(m_server, m_settings, files, remotePath);
    LocalTreeWalk::walk(localPath, plan);
    const QList<BatchTransferFile>& batch = plan.batch;
    const QList<BatchTransferFile>& resumable = plan.resumable;

    // Both lists count towards the total. With three batch files of 30 bytes together and one
    // resumable file of 70, the total is 100; the large file starts from bytesDone 30 and
    // filesDone 3, and the closing report is (100, 4).
    qint64 total = 0;
    for (const auto* list : {&batch, &resumable})
        for (const BatchTransferFile& file : *list)
            total += file.size;
    const Adapters::BatchCallback report = Adapters::batchReporter(progress, total);
    qint64 bytesDone = 0;
    int filesDone = 0;
    // Called even when the batch is empty, because this call also makes the server folders that
    // the resumable files below are put into.
    m_batches.transferFileBatch(true, batch, plan.remoteDirectories, report);
    for (const BatchTransferFile& file : batch)
        bytesDone += file.size;
    filesDone = int(batch.size());
    for (const BatchTransferFile& file : resumable) {
        const Adapters::FractionCallback fileProgress
            = Adapters::perFileReporter(report, bytesDone, file.size, filesDone);
        files.upload(file.source, file.destination, file.size, true, fileProgress);
        bytesDone += file.size;
        ++filesDone;
        if (report)
            report(bytesDone, filesDone);
    }
}

void SftpTreeTransfer::download(const QString& remotePath, const QString& localPath,
                                const TransferProgressFunction& progress)
{
    // Taken from the front and extended at the back, so the tree is walked level by level. A
    // subfolder is queued only after its parent has been made locally.
    std::deque<std::pair<QString, QString>> work{{remotePath, localPath}};
    QList<BatchTransferFile> batch;
    std::vector<DownloadFile> resumable;
    while (!work.empty()) {
        // The pair is copied, not referenced, since pop_front destroys the element.
        const auto [remoteFolder, localFolder] = work.front();
        work.pop_front();
        ProviderTreeWalk::makeLocalFolder(localFolder);
        std::vector<FileItem> items = m_server.ls(remoteFolder, true).drain();
        LocalTreeWalk::sortByName(items, [](const FileItem& item) { return item.name(); });
        for (const FileItem& item : items) {
            // Names are checked during the walk, before any file is fetched, so a refused name
            // ends the download with nothing but folders made.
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
    for (const BatchTransferFile& file : batch)
        total += file.size;
    for (const DownloadFile& entry : resumable)
        total += entry.file.size;
    const Adapters::BatchCallback report = Adapters::batchReporter(progress, total);
    qint64 bytesDone = 0;
    // The folder list is empty because the walk has already made the local folders.
    m_batches.transferFileBatch(false, batch, {}, report);
    for (const BatchTransferFile& file : batch)
        bytesDone += file.size;
    int filesDone = int(batch.size());
    SftpFileTransfer files(m_files, m_settings);
    for (const auto& [file, item] : resumable) {
        const Adapters::FractionCallback fileProgress
            = Adapters::perFileReporter(report, bytesDone, file.size, filesDone);
        // The walk's choice only sorted the file into this list; download decides again from what
        // is at the destination now. If an item has appeared there since, the file is fetched
        // whole and overwrite lets it replace that item.
        files.download(item, file.destination, true, fileProgress);
        bytesDone += file.size;
        ++filesDone;
        if (report)
            report(bytesDone, filesDone);
    }
}

namespace {

// Runs work on the I/O pool under the caller's binding, token taking the
// bound token's place when given.
QCoro::Task<> onIoPoolUnder(std::shared_ptr<TransferCancellationToken> token, std::function<void()> work)
{
    // bound takes the caller's binding here, on the calling thread, before the work hops to the
    // pool.
    auto task = onIoPool(TransferScope::bound([token = std::move(token), work = std::move(work)] {
        // The scope sets token and throttle together, so the bound throttle is passed on even when
        // only the token changes. Without a token of its own the work keeps the bound one.
        const TransferScope scope(token ? token : TransferCancellationToken::current(),
                                  TransferThrottle::current());
        work();
    }));
    co_await std::move(task);
}

}  // namespace

QCoro::Task<> uploadDirectoryToSFTP(QString localPath, QString remotePath, std::shared_ptr<SFTPProvider> sftp,
                                    TransferSettings settings, TransferProgressFunction progress,
                                    std::shared_ptr<TransferCancellationToken> cancellationToken)
{
    // The lambda copies everything, the shared pointer included, so the provider lives until the
    // work has ended even if the caller lets go of it.
    return onIoPoolUnder(std::move(cancellationToken),
                         [=] { SftpTreeTransfer(*sftp, settings).upload(localPath, remotePath, progress); });
}

QCoro::Task<> downloadDirectoryFromSFTP(QString remotePath, QString localPath,
                                        std::shared_ptr<SFTPProvider> sftp, TransferSettings settings,
                                        TransferProgressFunction progress,
                                        std::shared_ptr<TransferCancellationToken> cancellationToken)
{
    return onIoPoolUnder(std::move(cancellationToken), [=] {
        SftpTreeTransfer(*sftp, settings).download(remotePath, localPath, progress);
    });
}
