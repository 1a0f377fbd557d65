/*
 * Copies files between two servers through the source's PeerCopyAbility. A folder takes three
 * passes: list the whole source tree, make the destination folders, then copy the files. Listing
 * first gives the byte total that progress is measured against, and means that a bad name or a
 * failed listing ends the copy before the destination is touched. Cancelling is checked before
 * each folder and each file.
 */
#include "Quillmast/model/transfer/ServerTreeCopy.h"

#include "Quillmast/model/transfer/TransferProgressAdapters.h"
#include "TessalCore/core/FileItem.h"
#include "TessalCore/core/PeerCopyAbility.h"
#include "TessalCore/core/RemoteNames.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/core/TessalProvider.h"
#include "TessalCore/transfer/TransferCancellationToken.h"

#include <deque>

namespace {

using Adapters = TransferProgressAdapters;

// One planned copy; the size comes from the listing and feeds both the total and the progress.
struct TreeFile
{
    QString source;
    QString destination;
    qint64 size = 0;
};

void stopCopyIfCancelled()
{
    if (const std::shared_ptr<TransferCancellationToken> token = TransferCancellationToken::current())
        token->checkpoint();
}

}  // namespace

ServerTreeCopy::ServerTreeCopy(TessalProvider& source, PeerCopyAbility& sourceCopies,
                               TessalProvider& destination)
    : m_source(source)
    , m_sourceCopies(sourceCopies)
    , m_destination(destination)
{
}

bool ServerTreeCopy::isPossible() const
{
    return m_sourceCopies.copiesTo(m_destination);
}

void ServerTreeCopy::copyFile(const QString& sourcePath, const QString& destinationPath, qint64 size,
                              const TransferProgressFunction& progress) const
{
    copyOne(sourcePath, destinationPath, size, Adapters::fractionReporter(progress));
}

void ServerTreeCopy::copyOne(const QString& sourcePath, const QString& destinationPath, qint64 size,
                             const std::function<void(double)>& progress) const
{
    FileTransferRequest request;
    request.progress = progress;
    // A size of 0 or less is passed as no hint at all.
    request.sizeHint = size > 0 ? std::optional<qint64>(size) : std::nullopt;
    // False comes back only when a server lost its connection or shell
    // since isPossible said yes.
    if (!m_sourceCopies.copyTo(sourcePath, m_destination, destinationPath, request))
        throw TessalError::connectionFailed(QStringLiteral("Copy between servers failed"));
}

void ServerTreeCopy::copyFolder(const QString& sourcePath, const QString& destinationPath,
                                const TransferProgressFunction& progress) const
{
    QStringList folders;
    std::vector<TreeFile> files;
    qint64 total = 0;
    // Folders are taken from the front and added at the back, so the tree is listed level by level
    // and each parent enters folders ahead of its children. The second pass relies on that order.
    std::deque<std::pair<QString, QString>> work{{sourcePath, destinationPath}};
    while (!work.empty()) {
        // Copies the pair; references into the queue would dangle after pop_front.
        const auto [from, to] = work.front();
        work.pop_front();
        stopCopyIfCancelled();
        folders << to;
        for (const FileItem& item : m_source.ls(from, true).drain()) {
            // The destination path is made of the source server's names.
            const QString child = RemoteNames::localChild(to, item.name());
            if (item.isDirectory()) {
                work.emplace_back(item.path(), child);
            } else {
                files.push_back({item.path(), child, item.size()});
                total += item.size();
            }
        }
    }
    for (const QString& folder : folders) {
        stopCopyIfCancelled();
        m_destination.mkdir(folder, true);
    }

    const Adapters::BatchCallback report = Adapters::batchReporter(progress, total);
    qint64 bytesDone = 0;
    int filesDone = 0;
    for (const TreeFile& file : files) {
        stopCopyIfCancelled();
        // bytesDone still holds only the earlier files here. With files of 10 and 30 bytes the
        // second starts from 10 of 40, and the reports after each file say 10 bytes and 1 file,
        // then 40 and 2.
        copyOne(file.source, file.destination, file.size,
                Adapters::perFileReporter(report, bytesDone, file.size, filesDone));
        bytesDone += file.size;
        ++filesDone;
        // The callback can be empty, so it is tested before the call.
        if (report)
            report(bytesDone, filesDone);
    }
}
