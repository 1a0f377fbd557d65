/*
 * Moves whole files between the memory provider and local disk while keeping a list of the
 * requests. Both directions record the transfer first, then pass the content piece by piece
 * through the inherited streams, with a counter from fractionOf() reporting progress. The list has
 * its own mutex, held only while it is copied or appended to.
 */
#include "tests/support/TransferringMemoryProvider.h"

#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/local/StagedFileWriter.h"

namespace test {

namespace {

// Reports the fraction of expected bytes as pieces pass.
std::function<void(qint64)> fractionOf(qint64 expected, const std::function<void(double)>& progress)
{
    // The running total lives in the returned function, so each transfer counts for itself: 300 of
    // 1200 expected bytes reports 0.25. An expected size of 0 reports nothing, which avoids a
    // division by zero.
    return [expected, progress, done = qint64(0)](qint64 bytes) mutable {
        done += bytes;
        if (progress && expected > 0)
            progress(double(done) / double(expected));
    };
}

}  // namespace

void TransferringMemoryProvider::downloadToLocal(const QString& path, const QString& localPath,
                                                 const FileTransferRequest& request)
{
    // Recorded before any work, so a transfer that fails later is listed too.
    record({Transfer::Direction::download, path, localPath, request});
    StagedFileWriter file(localPath);
    auto count = fractionOf(stat(path).size(), request.progress);
    readStream(path, [&](const QByteArray& piece) {
        file.append(piece);
        count(piece.size());
    });
    // Not reached when reading throws, so a partial download is never committed.
    file.commit(request.overwrite);
}

void TransferringMemoryProvider::uploadFromLocal(const QString& localPath, const QString& path,
                                                 const FileTransferRequest& request)
{
    record({Transfer::Direction::upload, path, localPath, request});
    const ByteStream::Source file = RegularFileReader::openSource(localPath);
    // Without a size hint the upload runs with no progress reports.
    auto count = fractionOf(request.sizeHint.value_or(0), request.progress);
    writeStream(
        path,
        [&] {
            QByteArray piece = file();
            count(piece.size());
            return piece;
        },
        request.overwrite);
}

QList<TransferringMemoryProvider::Transfer> TransferringMemoryProvider::transfers() const
{
    std::lock_guard lock(m_transfersMutex);
    return m_transfers;
}

void TransferringMemoryProvider::record(Transfer transfer)
{
    std::lock_guard lock(m_transfersMutex);
    m_transfers.append(std::move(transfer));
}

}  // namespace test
