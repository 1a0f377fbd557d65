/*
 * Copies folder trees between the local disk and a provider. An upload lets LocalTreeWalk drive an
 * UploadVisitor, whose stack of remote folders decides where each entry lands; a download calls
 * itself once for each subfolder. In both directions the transfers pointer picks how file data
 * moves: null streams it through the provider, anything else hands the file to SftpFileTransfer.
 */
#include "Quillmast/model/transfer/ProviderTreeWalk.h"

#include "Quillmast/model/transfer/LocalTreeWalk.h"
#include "Quillmast/model/transfer/SftpFileTransfer.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/local/FolderMaker.h"
#include "TessalCore/local/LocalErrorMapper.h"
#include "TessalCore/local/LocalPath.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/StagedFileWriter.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <vector>

namespace {

using Entry = LocalTreeWalk::Entry;

// Does nothing where no token is bound, so the walk also runs outside a cancellable transfer.
void stopIfCancelled()
{
    if (const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current())
        token->checkpoint();
}

// Sends a local tree to its place below a remote folder, each folder made
// before its contents.
class UploadVisitor : public LocalTreeWalk::Visitor
{
public:
    UploadVisitor(const TransferSettings& settings, TessalProvider& provider, FileTransferAbility* transfers,
                  bool normalizeNames)
        : m_settings(settings)
        , m_provider(provider)
        , m_transfers(transfers)
        , m_normalizeNames(normalizeNames)
    {
    }

    // Must run before the walk: it puts the top folder on the stack, and the other methods read
    // the top of that stack without checking that there is one.
    void start(const QString& remotePath, bool remoteMayExist)
    {
        m_folders.push_back(makeFolder(remotePath, remoteMayExist));
    }

    void enterFolder(const Entry& folder) override
    {
        // The name is worked out while the parent is still on top of the stack. The parent's
        // existed is passed on because a folder that was just made can hold nothing yet, so
        // nothing below it is probed.
        m_folders.push_back(makeFolder(remoteOf(folder), m_folders.back().existed));
    }
    // Uncovers the parent again, so that the siblings that follow are placed beside the folder
    // just left and not inside it.
    void leaveFolder() override { m_folders.pop_back(); }

    void visitFile(const Entry& file) override
    {
        stopIfCancelled();
        const QString remote = remoteOf(file);
        if (m_transfers)
            SftpFileTransfer(*m_transfers, m_settings).upload(file.path, remote, file.size, true, {});
        else
            m_provider.writeStream(remote, RegularFileReader::openSource(file.path), true);
    }

private:
    struct Folder
    {
        QString remote;
        bool existed;
    };

    Folder makeFolder(const QString& remote, bool mayExist) const
    {
        stopIfCancelled();
        // The answer serves only uploadName and the probes of subfolders, so a plain streamed
        // upload that keeps its names saves the query.
        const bool probes = mayExist && (m_transfers || m_normalizeNames);
        // Has to come before mkdir, after which the folder would exist in any case and the answer
        // would say nothing.
        const bool existed = probes && m_provider.exists(remote);
        m_provider.mkdir(remote, true);
        return {remote, existed};
    }

    QString remoteOf(const Entry& entry) const
    {
        const Folder& folder = m_folders.back();
        // The name rule gets the remote parent and whether it was there before.
        const QString name = m_normalizeNames
            ? m_settings.uploadName(entry.name, m_provider, folder.remote, folder.existed)
            : entry.name;
        return LocalPath::child(folder.remote, name);
    }

    const TransferSettings& m_settings;
    TessalProvider& m_provider;
    FileTransferAbility* m_transfers;
    bool m_normalizeNames;
    // The folders from the top down to the one being filled; the last is the parent of the next
    // entry.
    std::vector<Folder> m_folders;
};

}  // namespace

void ProviderTreeWalk::makeLocalFolder(const QString& path)
{
    try {
        FolderMaker::make(path, true);
    } catch (const PlatformException& failure) {
        // Only platform failures are translated, keeping their code and path; other exceptions
        // pass through unchanged.
        throw LocalErrorMapper::writeError(int(failure.error().code), failure.error().path);
    }
}

ProviderTreeWalk::ProviderTreeWalk(const TransferSettings& settings)
    : m_settings(settings)
{
}

void ProviderTreeWalk::uploadDirectoryToProvider(const QString& localPath, const QString& remotePath,
                                                 TessalProvider& provider, bool normalizeNames,
                                                 bool remoteMayExist) const
{
    upload(localPath, remotePath, provider, nullptr, normalizeNames, remoteMayExist);
}

void ProviderTreeWalk::uploadDirectoryThrough(const QString& localPath, const QString& remotePath,
                                              TessalProvider& provider, FileTransferAbility& transfers,
                                              bool remoteMayExist) const
{
    upload(localPath, remotePath, provider, &transfers, true, remoteMayExist);
}

void ProviderTreeWalk::downloadDirectoryFromProvider(const QString& remotePath, const QString& localPath,
                                                     TessalProvider& provider) const
{
    download(remotePath, localPath, provider, nullptr);
}

void ProviderTreeWalk::downloadDirectoryThrough(const QString& remotePath, const QString& localPath,
                                                TessalProvider& provider,
                                                FileTransferAbility& transfers) const
{
    download(remotePath, localPath, provider, &transfers);
}

void ProviderTreeWalk::upload(const QString& localPath, const QString& remotePath, TessalProvider& provider,
                              FileTransferAbility* transfers, bool normalizeNames, bool remoteMayExist) const
{
    UploadVisitor visitor(m_settings, provider, transfers, normalizeNames);
    visitor.start(remotePath, remoteMayExist);
    LocalTreeWalk::walk(localPath, visitor);
}

// Handles one folder level and recurses for the next. The local folder is made before the listing,
// so an empty remote folder still arrives.
void ProviderTreeWalk::download(const QString& remotePath, const QString& localPath, TessalProvider& provider,
                                FileTransferAbility* transfers) const
{
    stopIfCancelled();
    makeLocalFolder(localPath);
    std::vector<FileItem> entries;
    AsyncStream<FileItem> listing = provider.ls(remotePath, true);
    // The listing is read to its end before any entry is copied, so no file transfer or nested
    // listing runs on the provider while this one is still open.
    while (std::optional<FileItem> item = listing.next())
        entries.push_back(std::move(*item));
    for (const FileItem& entry : entries) {
        stopIfCancelled();
        // The name comes from the remote side and is checked before it becomes part of a local
        // path; a refusal throws before anything is written for this entry.
        const QString local = RemoteNames::localChild(localPath, entry.name());
        if (entry.isDirectory()) {
            download(entry.path(), local, provider, transfers);
            continue;
        }
        if (transfers) {
            SftpFileTransfer(*transfers, m_settings).download(entry, local, true, {});
            continue;
        }
        StagedFileWriter file(local);
        provider.readStream(entry.path(), [&](const QByteArray& piece) { file.append(piece); });
        // Reached only when readStream has returned normally; a failure or a cancel thrown while
        // reading skips it, so a partly read file is never committed.
        file.commit(true);
    }
}
