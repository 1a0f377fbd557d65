/*
 * Copies a file between two servers with two ssh runs and a bounded in-memory queue between them.
 * The calling thread runs the reader, whose output callback pushes pieces into the channel, while
 * a second thread runs the writer, whose input source pops them. The end of the reading lets the
 * writer drain the queue and finish; an early end of the writer cancels the reader. The result is
 * decided only after both have ended: a cancel comes first, then a read failure, then a write
 * failure.
 */
#include "TessalCore/sftp/SFTPStreamedRelay.h"

#include "TessalCore/sftp/SFTPProvider.h"
#include "TessalCore/sftp/SSHQuoting.h"
#include "TessalCore/sftp/SSHToolRun.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferPacer.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const QString kCancelled = QStringLiteral("Cancelled");

// The pieces read from the source on their way to the destination. Holds
// about a megabyte, so a slow destination slows the reading down.
class RelayChannel
{
public:
    // Blocks while the channel is full. Once the destination is gone the
    // piece is dropped and counted as lost.
    void push(QByteArray piece)
    {
        std::unique_lock lock(m_mutex);
        // The limit is tested before the piece is added, so one piece may overshoot it: with
        // 1,048,575 bytes queued, a piece of 32,768 still goes in and makes 1,081,343. Counting
        // the new piece in the test would block forever on a piece larger than the capacity.
        m_changed.wait(lock, [&] { return m_bytes < kCapacity || m_abandoned; });
        if (m_abandoned) {
            m_lost = true;
            return;
        }
        m_bytes += piece.size();
        m_pieces.push_back(std::move(piece));
        m_changed.notify_all();
    }
    // The next piece; empty once the source ended or the channel was abandoned.
    QByteArray pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_pieces.empty() || m_finished || m_abandoned; });
        // Being finished does not end the input by itself, since queued pieces are still handed
        // out first; being abandoned does, even with pieces left.
        if (m_pieces.empty() || m_abandoned)
            return {};
        QByteArray piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        m_bytes -= piece.size();
        m_changed.notify_all();
        return piece;
    }
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    // The destination takes no more: what is left, and what still comes, is lost.
    void abandon()
    {
        const std::lock_guard lock(m_mutex);
        // A writer that took everything leaves an empty queue, so abandoning the channel after a
        // complete copy records no loss.
        m_lost = m_lost || !m_pieces.empty();
        m_abandoned = true;
        m_changed.notify_all();
    }
    bool isFinished() const
    {
        const std::lock_guard lock(m_mutex);
        return m_finished;
    }
    bool lostBytes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lost;
    }

private:
    static constexpr qsizetype kCapacity = 1024 * 1024;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    qsizetype m_bytes = 0;
    bool m_finished = false;
    bool m_abandoned = false;
    bool m_lost = false;
};

QString errorText(const CommandResult& result)
{
    return result.error.value_or(QString()).trimmed();
}

}  // namespace

CommandResult SFTPStreamedRelay::run(const SFTPProvider& source, const QString& sourcePath,
                                     const SFTPProvider& destination, const QString& target,
                                     std::optional<qint64> expectedSize, const Progress& progress,
                                     qint64 limitBytesPerSec,
                                     std::shared_ptr<TransferCancellationToken> token)
{
    if (token && token->isCancelled())
        return {std::nullopt, kCancelled, -1};

    // Each ssh answers to a token of its own: the reader is also stopped
    // when the writer is gone, and neither cancel may touch whatever else
    // the caller's token holds.
    const auto readerToken = std::make_shared<TransferCancellationToken>();
    const auto writerToken = std::make_shared<TransferCancellationToken>();
    const auto channel = std::make_shared<RelayChannel>();
    if (token) {
        // Abandoning the channel wakes a push() or pop() that is blocked in its wait, which
        // cancelling the two tokens does not do.
        token->registerCancel([readerToken, writerToken, channel] {
            readerToken->cancel();
            writerToken->cancel();
            channel->abandon();
        });
    }

    SSHToolRun writer = destination.streamingSSH(QStringLiteral("cat > ") + SSHQuoting::shellPath(target));
    writer.token = writerToken;
    writer.inputSource = [channel] { return channel->pop(); };
    CommandResult written;
    std::atomic<bool> readerStopped = false;
    std::thread writing([&] {
        written = writer.run();
        // An unfinished channel here means the writer ended before the source did. The flag is set
        // before the cancel so that the reader's resulting failure is not blamed on the source
        // below.
        if (!channel->isFinished()) {
            readerStopped = true;
            readerToken->cancel();
        }
        // Frees a reader blocked in push() on a full channel; with nobody left to pop, it would
        // wait forever.
        channel->abandon();
    });

    const qint64 expected = expectedSize && *expectedSize > 0 ? *expectedSize : 0;
    qint64 total = 0;
    TransferPacer pacer;
    SSHToolRun reader = source.streamingSSH(QStringLiteral("cat -- ") + SSHQuoting::shellPath(sourcePath));
    reader.token = readerToken;
    reader.onBytes = [&](const QByteArray& piece) {
        if (token)
            token->waitWhilePaused();
        channel->push(piece);
        total += piece.size();
        pacer.pace(total, limitBytesPerSec, token.get());
        // The clamp covers a source that grew after its size was taken: 512 of 2048 bytes gives
        // 0.25, and 3000 of 2048 gives 1.0.
        if (progress && expected > 0)
            progress(std::min(1.0, double(total) / double(expected)));
    };
    const CommandResult read = reader.run();
    // Needed after a failed read too: the writer would otherwise wait in pop() and the join would
    // never return. Only after the join may this thread look at written, which has no lock of its
    // own.
    channel->finish();
    writing.join();
    if (token)
        token->unregisterCancel();

    // Tested before either status, because a cancel also makes the ssh runs fail and would
    // otherwise show up as a read or write error.
    if (token && token->isCancelled())
        return {std::nullopt, kCancelled, -1};
    if (read.status != 0 && !readerStopped) {
        const QString error = errorText(read);
        return {std::nullopt,
                error.isEmpty() ? QStringLiteral("Reading from ") + source.connectionConfig().host
                        + QStringLiteral(" failed")
                                : error,
                read.status};
    }
    // Status 0 from the writer is not enough: pieces may have been dropped or left in the queue,
    // and such a copy is reported as -1.
    if (written.status != 0 || readerStopped || channel->lostBytes()) {
        const QString error = errorText(written);
        return {std::nullopt,
                error.isEmpty() ? QStringLiteral("Writing to ") + destination.connectionConfig().host
                        + QStringLiteral(" failed")
                                : error,
                written.status != 0 ? written.status : -1};
    }
    if (progress)
        progress(1.0);
    return {std::nullopt, std::nullopt, 0};
}
