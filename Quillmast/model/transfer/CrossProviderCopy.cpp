/*
 * Copies one item between two providers by trying routes from the most direct to the most
 * roundabout. run() settles copies within one backend or between two local paths itself, checks
 * the destination, and hands the rest to copyFolder() or copyFile(). Those prefer an end that has
 * a local path, then a copy between the servers, and last a staging item that is filled from the
 * source and then sent on. fetch() brings a file to disk and deliver() sends one from it, both for
 * direct copies and for the two halves of a staged one.
 */
#include "Quillmast/model/transfer/CrossProviderCopy.h"

#include "Quillmast/model/transfer/ServerTreeCopy.h"
#include "Quillmast/model/transfer/SftpFileTransfer.h"
#include "Quillmast/model/transfer/SftpTreeTransfer.h"

#include "Quillmast/model/transfer/StagingItem.h"
#include "Quillmast/model/transfer/TransferProgressAdapters.h"
#include "Quillmast/model/transfer/TransferSettings.h"
#include "TessalCore/core/BatchTransferAbility.h"
#include "TessalCore/core/FileTransferAbility.h"
#include "TessalCore/core/PeerCopyAbility.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/LocalProvider.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/StagedFileWriter.h"

namespace {

using Adapters = TransferProgressAdapters;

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
        // 250 bytes of an expected 1000 report 0.25. An expected size of 0 reports nothing, which
        // avoids dividing by zero, and a source that delivers more than expected takes the
        // fraction above 1.
        if (m_report && m_expected > 0)
            m_report(double(m_done) / double(m_expected));
    }

private:
    qint64 m_expected;
    std::function<void(double)> m_report;
    qint64 m_done = 0;
};

// Two servers copy between themselves, directly or through a relay here,
// without a staging copy on this disk.
std::optional<ServerTreeCopy> serverPair(const ItemTransferRequest& request)
{
    // Only the source's ability is asked for here. Whether this pair can really copy is a separate
    // question, so callers must also test isPossible().
    PeerCopyAbility* copies = peerCopyAbility(*request.sourceProvider);
    if (!copies)
        return std::nullopt;
    return ServerTreeCopy(*request.sourceProvider, *copies, *request.destProvider);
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

// The settings are kept by reference and must outlive this object.
CrossProviderCopy::CrossProviderCopy(const TransferSettings& settings)
    : m_settings(settings)
    , m_decisions(settings)
    , m_walk(settings)
{
}

void CrossProviderCopy::run(const ItemTransferRequest& request) const
{
    // Both providers are dereferenced unchecked, so a request must carry them.
    TessalProvider& source = *request.sourceProvider;
    TessalProvider& destination = *request.destProvider;
    const FileItem& item = request.item;
    // Tested first, so that a copy inside one backend is left to that backend and its data need
    // not pass through here.
    if (TransferDecisions::isSameStorageBackend(source, destination)) {
        const ProgressCallback reporter = Adapters::operationReporter(request.progress);
        if (TransferDecisions::isLocalProvider(source))
            copyLocally(request, item.path(), request.destPath);
        else
            source.cp(item.path(), request.destPath, request.overwrite, reporter);
        return;
    }
    // A provider need not be the local one to have a local path; where both ends have one, the
    // file system does the whole copy.
    const std::optional<QString> sourceLocal = TransferDecisions::localPathOf(source, item.path());
    const std::optional<QString> destinationLocal
        = TransferDecisions::localPathOf(destination, request.destPath);
    if (sourceLocal && destinationLocal) {
        copyLocally(request, *sourceLocal, *destinationLocal);
        return;
    }
    // Several routes below, such as the servers' own copy and the folder transfers, are not given
    // the overwrite flag, so this look is where they honour it. The routes above have returned by
    // now; cp() receives the flag itself.
    if (!request.overwrite)
        requireAbsent(destination, request.destPath);
    if (item.isDirectory())
        copyFolder(request, sourceLocal, destinationLocal);
    else
        copyFile(request, sourceLocal, destinationLocal);
}

void CrossProviderCopy::transferFolder(Direction direction, const QString& localPath,
                                       const QString& remotePath, TessalProvider& provider,
                                       FileTransferAbility& transfers,
                                       const TransferProgressFunction& progress) const
{
    // Batches are preferred where the provider has them; otherwise the walk handles the tree file
    // by file.
    if (BatchTransferAbility* batches = batchTransferAbility(provider)) {
        SftpTreeTransfer tree(provider, transfers, *batches, m_settings);
        if (direction == Direction::upload)
            tree.upload(localPath, remotePath, progress);
        else
            tree.download(remotePath, localPath, progress);
        return;
    }
    if (direction == Direction::upload)
        m_walk.uploadDirectoryThrough(localPath, remotePath, provider, transfers, true);
    else
        m_walk.downloadDirectoryThrough(remotePath, localPath, provider, transfers);
}

void CrossProviderCopy::copyLocally(const ItemTransferRequest& request, const QString& source,
                                    const QString& destination) const
{
    // Rooted at "/" so that absolute paths work as they are. The request's own providers may not
    // be local ones even though their paths are.
    LocalProvider local(QStringLiteral("/"));
    const ProgressCallback reporter = Adapters::operationReporter(request.progress);
    if (m_decisions.shouldResumeLocalCopy(request.item, destination))
        local.copyFileResumable(source, destination, reporter);
    else
        local.cp(source, destination, request.overwrite, reporter, TransferProgressAdapters::sizeHint(request.sizeHint));
}

void CrossProviderCopy::copyFolder(const ItemTransferRequest& request,
                                   const std::optional<QString>& sourceLocal,
                                   const std::optional<QString>& destinationLocal) const
{
    TessalProvider& source = *request.sourceProvider;
    TessalProvider& destination = *request.destProvider;
    FileTransferAbility* sourceTransfers = transferAbility(source);
    FileTransferAbility* destinationTransfers = transferAbility(destination);
    // An end with its own transfer ability goes before the plain walks, which are for providers
    // that lack one.
    if (sourceLocal && destinationTransfers) {
        transferFolder(Direction::upload, *sourceLocal, request.destPath, destination, *destinationTransfers,
                       request.progress);
    } else if (sourceTransfers && destinationLocal) {
        // The local path comes first in both directions, so for a download the destination is
        // passed before the source.
        transferFolder(Direction::download, *destinationLocal, request.item.path(), source, *sourceTransfers,
                       request.progress);
    } else if (sourceLocal) {
        m_walk.uploadDirectoryToProvider(*sourceLocal, request.destPath, destination, true, true);
    } else if (destinationLocal) {
        m_walk.downloadDirectoryFromProvider(request.item.path(), *destinationLocal, source);
    } else if (const auto servers = serverPair(request); servers && servers->isPossible()) {
        servers->copyFolder(request.item.path(), request.destPath, request.progress);
    } else {
        // Every remote name arrives as the source listed it: no
        // normalisation, so no probe either.
        const StagingItem staging(request.item.name());
        // The tree is brought down in full before any of it goes up. A failure in the first walk
        // throws, so the destination is not touched.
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
    // The source has no local path here, so the file can be written straight to its destination.
    if (destinationLocal) {
        fetch(request, *destinationLocal, Leg::direct, Adapters::fractionReporter(request.progress));
        return;
    }
    if (const auto servers = serverPair(request); servers && servers->isPossible()) {
        servers->copyFile(request.item.path(), request.destPath, request.item.size(), request.progress);
        return;
    }
    // Named, so that it lives through both the download and the upload.
    const StagingItem staging(request.item.name());
    fetch(request, staging.path(), Leg::staged, Adapters::firstHalfReporter(request.progress));
    // Completes the first half explicitly, as a streamed item of size 0 reports no progress of its
    // own.
    if (request.progress)
        Adapters::firstHalfReporter(request.progress)(1.0);
    deliver(request, staging.path(), Leg::staged, Adapters::secondHalfReporter(request.progress));
}

// The request's overwrite flag speaks of the final destination, so it applies only to a direct
// fetch; a staged one may replace its own file.
void CrossProviderCopy::fetch(const ItemTransferRequest& request, const QString& localPath, Leg leg,
                              const std::function<void(double)>& progress) const
{
    TessalProvider& source = *request.sourceProvider;
    const FileItem& item = request.item;
    // The staging copy is this copy's own.
    const bool overwrite = leg == Leg::staged || request.overwrite;
    // Each route writes under a temporary name and renames once complete.
    if (FileTransferAbility* transfers = transferAbility(source)) {
        // A partial file is kept for the next attempt only on this disk:
        // not in a mounted share, nor in a staging folder made afresh each time.
        const bool mayResume
            = leg == Leg::direct && TransferDecisions::isLocalProvider(*request.destProvider);
        SftpFileTransfer(*transfers, m_settings).download(item, localPath, overwrite, progress, mayResume);
        return;
    }
    // Used when the source has no transfer ability. The pieces gather in the writer, and a read
    // that throws skips commit(), so a partial file never takes the final name.
    StagedFileWriter file(localPath);
    // Uses the size from the listing, so progress is only as exact as that number.
    ByteCounter counter(item.size(), progress);
    source.readStream(item.path(), [&](const QByteArray& piece) {
        file.append(piece);
        counter.count(piece.size());
    });
    // Passing the flag again covers a destination that appeared after run() looked.
    file.commit(overwrite);
}

void CrossProviderCopy::deliver(const ItemTransferRequest& request, const QString& localPath, Leg leg,
                                const std::function<void(double)>& progress) const
{
    TessalProvider& destination = *request.destProvider;
    // As in fetch(), the provider's own transfer comes before plain streaming.
    if (FileTransferAbility* transfers = transferAbility(destination)) {
        // A staging copy is made afresh by every attempt: nothing to resume.
        SftpFileTransfer(*transfers, m_settings)
            .upload(localPath, request.destPath, request.item.size(), request.overwrite, progress,
                    leg == Leg::direct);
        return;
    }
    const ByteStream::Source file = RegularFileReader::openSource(localPath);
    // Shared because the callback below may be copied as it is passed on; the copies then add to
    // one tally instead of each starting their own.
    auto counter = std::make_shared<ByteCounter>(request.item.size(), progress);
    destination.writeStream(
        request.destPath,
        [file, counter] {
            // The destination pulls the pieces, so a piece counts once it is read from disk,
            // before it has been written at the other end.
            QByteArray piece = file();
            counter->count(piece.size());
            return piece;
        },
        request.overwrite);
}
