/*
 * Uploads a local file as numbered parts, sent by up to four threads that include the caller's.
 * Both ways in cut the file by the same Plan, let sendParts fill a map from part number to ETag,
 * and hand that map to complete. runResumable keeps the upload id in the records and leaves it
 * there on failure, so a later run sends only the parts the server lacks; runManaged keeps no
 * record and aborts on failure. The first part to fail cancels the others, and its error is the
 * one thrown.
 */
#include "TessalCore/s3/S3MultipartUpload.h"

#include "TessalCore/core/CaughtError.h"
#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/http/HttpFileRangeBody.h"
#include "TessalCore/http/NetworkError.h"
#include "TessalCore/runtime/DiagnosticLog.h"
#include "TessalCore/s3/S3Log.h"
#include "TessalCore/s3/S3UploadRecords.h"
#include "TessalCore/transfer/TransferCancellationToken.h"
#include "TessalCore/transfer/TransferPacer.h"
#include "TessalCore/transfer/TransferScope.h"
#include "TessalCore/transfer/TransferThrottle.h"

#include <sys/stat.h>

#include <charconv>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// Gives 0 when stat fails, so a stamp can still be built instead of the upload ending here.
double modificationSeconds(const QString& path)
{
    struct stat info = {};
    if (::stat(PathCodec::encode(path).constData(), &info) != 0)
        return 0;
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

// The shortest digits that read back as the same double, with ".0" added to whole numbers: 5
// becomes "5.0", 1.5 stays "1.5". The same time gives the same text, which matters because stamps
// are compared as strings.
QString shortestDecimal(double value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    QString number = QString::fromLatin1(text, int(end - text));
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return number;
}

// An error that ends a run because the transfer was cancelled reads as a
// cancel, whatever the request it cut through threw.
[[noreturn]] void rethrow(std::exception_ptr error, const std::shared_ptr<TransferCancellationToken>& token)
{
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    std::rethrow_exception(error);
}

// The parts in flight, each under a token of its own: the transfer's token
// has one cancel slot, and every part on the wire must hear the cancel.
class PartTokens
{
public:
    explicit PartTokens(std::shared_ptr<TransferCancellationToken> transfer)
        : m_transfer(std::move(transfer))
    {
        if (m_transfer)
            m_transfer->registerCancel([this] { cancelAll(); });
    }
    // The registered callback holds this, so it has to be taken back before the members go away.
    ~PartTokens()
    {
        if (m_transfer)
            m_transfer->unregisterCancel();
    }
    // A copy would take back the same registration a second time, while the callback still pointed
    // at the original.
    PartTokens(const PartTokens&) = delete;
    PartTokens& operator=(const PartTokens&) = delete;

    std::shared_ptr<TransferCancellationToken> add()
    {
        auto token = std::make_shared<TransferCancellationToken>();
        std::lock_guard lock(m_mutex);
        // A sender that joins after cancelAll would miss it, so its token starts out cancelled.
        if (m_cancelled)
            token->cancel();
        m_tokens.push_back(token);
        return token;
    }
    void cancelAll()
    {
        // The flag and the copy are taken under one lock, so a token added meanwhile is either in
        // the copy or sees the flag. The cancels run on the copy after the lock is released, so
        // nothing they set off runs with the mutex held.
        std::vector<std::shared_ptr<TransferCancellationToken>> tokens;
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            tokens = m_tokens;
        }
        for (const auto& token : tokens)
            token->cancel();
    }

private:
    std::shared_ptr<TransferCancellationToken> m_transfer;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<TransferCancellationToken>> m_tokens;
    bool m_cancelled = false;
};

}  // namespace

// How the file is cut. Parts are numbered from 1 and are partSize long except the last; there is
// at least one, so an empty file still goes up as a single empty part.
struct S3MultipartUpload::Plan
{
    QString localPath;
    qint64 size = 0;
    qint64 partSize = 0;
    int partCount = 1;

    // With size 20 and partSize 8, parts 1 and 2 hold 8 bytes and part 3 holds min(8, 20 - 16) =
    // 4.
    qint64 expectedSize(int number) const { return std::min(partSize, size - qint64(number - 1) * partSize); }
};

// Rounds up twice. The first division finds the smallest part that keeps the file within
// maximumPartCount, the second lifts it to whole MiB: a spread of 1,048,577 bytes becomes 2 MiB.
// The result depends on the size alone, so a later run over an unchanged file arrives at the same
// cut.
qint64 S3MultipartUpload::partSizeFor(qint64 size)
{
    const qint64 spread = (size + maximumPartCount - 1) / maximumPartCount;
    return std::max(minimumPartSize, (spread + kMiB - 1) / kMiB * kMiB);
}

// Path, size and modification time, as in "/tmp/a.bin|20|1.5". A file whose size or time has
// changed gets another stamp, and runResumable then does not continue its saved upload.
QString S3MultipartUpload::sourceStamp(const QString& localPath, qint64 size)
{
    return localPath + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
        + shortestDecimal(modificationSeconds(localPath));
}

S3MultipartUpload::S3MultipartUpload(Target target, const S3UploadRecords& records, DiagnosticLog& log)
    : m_target(std::move(target))
    , m_records(records)
    , m_log(log)
{
}

void S3MultipartUpload::runResumable(const QString& localPath, qint64 size, const Fraction& progress,
                                     const std::shared_ptr<TransferCancellationToken>& token) const
{
    Plan plan{localPath, size, partSizeFor(size), 1};
    // Division rounded up: 20 bytes in parts of 8 give (20 + 7) / 8 = 3. The max covers an empty
    // file, for which the division gives 0.
    plan.partCount = int(std::max<qint64>(1, (size + plan.partSize - 1) / plan.partSize));
    const QString stamp = sourceStamp(localPath, size);
    std::map<int, QString> parts;
    std::optional<QString> uploadId;
    if (const std::optional<S3SavedUpload> saved = m_records.savedUpload(m_target.resumeKey)) {
        std::optional<std::map<int, QString>> resumed;
        // Both must match: with another part size the same number would mean other bytes, and with
        // another stamp the parts already sent may come from older content.
        if (saved->stamp == stamp && saved->partSize == plan.partSize)
            resumed = resumedParts(plan, saved->uploadId);
        // Asks whether there was an answer, not whether it held parts: an upload with no
        // acceptable part still goes on under its id. A listing that failed gives no answer, and
        // the old upload is then given up.
        if (resumed) {
            uploadId = saved->uploadId;
            parts = std::move(*resumed);
        } else {
            try {
                m_target.client->abortMultipartUpload(m_target.bucket, m_target.key, saved->uploadId);
            } catch (...) {
                qCWarning(lcS3) << "could not abort the upload of" << m_target.key
                                << CaughtError::describe(std::current_exception());
                // Gone or refused: either way nothing more can be done for it.
            }
            m_records.setSavedUpload(m_target.resumeKey, std::nullopt);
        }
    }
    if (!uploadId) {
        uploadId = startUpload();
        // Saved before the first part goes out, so a run that stops anywhere after this leaves an
        // id to resume from.
        m_records.setSavedUpload(
            m_target.resumeKey,
            S3SavedUpload{*uploadId, stamp, plan.partSize, QDateTime::currentDateTimeUtc()});
    }
    sendParts(plan, *uploadId, parts, progress, token);
    complete(*uploadId, parts);
    // Reached only once the server has completed the upload. An exception from sendParts or
    // complete skips this and keeps the record for the next run.
    m_records.setSavedUpload(m_target.resumeKey, std::nullopt);
    if (progress)
        progress(1.0);
}

void S3MultipartUpload::runManaged(const QString& localPath, qint64 size, const Fraction& progress,
                                   const std::shared_ptr<TransferCancellationToken>& token) const
{
    Plan plan{localPath, size, partSizeFor(size), 1};
    plan.partCount = int(std::max<qint64>(1, (size + plan.partSize - 1) / plan.partSize));
    // Started outside the try block, since a failed start leaves no id to abort.
    const QString uploadId = startUpload();
    std::map<int, QString> parts;
    try {
        sendParts(plan, uploadId, parts, progress, token);
        complete(uploadId, parts);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            // Not under the transfer's token: a cancelled upload is aborted too.
            TransferScope unbound(nullptr, nullptr);
            m_target.client->abortMultipartUpload(m_target.bucket, m_target.key, uploadId);
        } catch (...) {
            qCWarning(lcS3) << "could not abort the upload of" << m_target.key
                            << CaughtError::describe(std::current_exception());
            // The failure that stopped the upload is the one worth reporting.
        }
        rethrow(error, token);
    }
    if (progress)
        progress(1.0);
}

std::optional<std::map<int, QString>> S3MultipartUpload::resumedParts(const Plan& plan,
                                                                      const QString& uploadId) const
{
    const std::optional<std::map<int, S3Client::ListedPart>> listed
        = uploadedParts(*m_target.client, m_target.bucket, m_target.key, uploadId);
    if (!listed)
        return std::nullopt;
    std::map<int, QString> accepted;
    for (const auto& [number, part] : *listed) {
        // A part counts only if this plan has its number and its size is exact. Any other is sent
        // again under the same number, and S3 lets the newer upload of a part replace the older
        // one.
        if (number >= 1 && number <= plan.partCount && part.size == plan.expectedSize(number))
            accepted.emplace(number, part.etag);
    }
    m_log.log(QStringLiteral("s3"),
              QStringLiteral("resuming upload of %1: %2/%3 parts already uploaded")
                  .arg(m_target.key)
                  .arg(accepted.size())
                  .arg(plan.partCount));
    return accepted;
}

// Collects all pages of the server's part list, keyed by number, so a part listed twice counts
// once, with its later entry. A failure on any page discards the pages before it and gives
// nothing.
std::optional<std::map<int, S3Client::ListedPart>> S3MultipartUpload::uploadedParts(const S3Client& client,
                                                                                    const QString& bucket,
                                                                                    const QString& key,
                                                                                    const QString& uploadId)
{
    std::map<int, S3Client::ListedPart> parts;
    std::optional<int> marker;
    try {
        for (;;) {
            const S3Client::PartsPage page = client.listParts(bucket, key, uploadId, marker);
            for (const S3Client::ListedPart& part : page.parts)
                parts[part.number] = part;
            // A truncated page with no marker, or with the marker just used, also ends the loop,
            // as going on would ask for the same page forever.
            if (!page.isTruncated || !page.nextPartNumberMarker || page.nextPartNumberMarker == marker)
                return parts;
            marker = page.nextPartNumberMarker;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString S3MultipartUpload::startUpload() const
{
    const std::optional<QString> uploadId
        = m_target.client->createMultipartUpload(m_target.bucket, m_target.key);
    if (!uploadId)
        throw TessalError::connectionFailed(QStringLiteral("S3 did not start the upload"));
    return *uploadId;
}

// On entry parts holds what the server already has, and on a normal return every part of the plan.
// After an exception it holds only the confirmed ones.
void S3MultipartUpload::sendParts(const Plan& plan, const QString& uploadId, std::map<int, QString>& parts,
                                  const Fraction& progress,
                                  const std::shared_ptr<TransferCancellationToken>& token) const
{
    std::vector<int> pending;
    qint64 completed = 0;
    for (int number = 1; number <= plan.partCount; ++number) {
        if (parts.count(number))
            completed += plan.expectedSize(number);
        else
            pending.push_back(number);
    }
    // Resumed parts count from the start: if part 1 of a 20-byte file cut by 8 is already there,
    // the first report is 8 / 20 = 0.4.
    if (progress && plan.size > 0)
        progress(double(completed) / double(plan.size));
    // Checked before the empty case, so a cancelled transfer with nothing left to send is not
    // completed by the caller.
    if (token && token->isCancelled())
        throw TessalError::operationCancelled();
    if (pending.empty())
        return;

    // Fetched on the calling thread and passed to every sender's scope, so all of them share one
    // throttle. A rate limit in force at this moment also means a single sender.
    const std::shared_ptr<TransferThrottle> throttle = TransferThrottle::current();
    const bool limited = throttle && throttle->bytesPerSecond() > 0;
    const int workers = std::min<int>(limited ? 1 : 4, int(pending.size()));
    TransferPacer pacer;
    PartTokens partTokens(token);
    std::mutex mutex;
    size_t next = 0;
    // Bytes sent by this run alone. completed includes resumed parts, and pacing by it would
    // charge for bytes that went out earlier.
    qint64 sent = 0;
    std::exception_ptr firstError;

    const auto work = [&] {
        const std::shared_ptr<TransferCancellationToken> own = partTokens.add();
        const TransferScope scope(own, throttle);
        // One part's memory per sender, filled anew for each of its parts.
        QByteArray partBytes;
        for (;;) {
            int number = 0;
            {
                std::lock_guard lock(mutex);
                // Parts are claimed one at a time under the lock, so none is sent twice and a slow
                // sender holds up only its own part. After an error no further part is claimed.
                if (firstError || next == pending.size())
                    return;
                number = pending[next++];
            }
            try {
                if (token)
                    token->waitWhilePaused();
                // The sender's own token is checked too, because another part's failure cancels it
                // while the transfer itself is not cancelled.
                if ((token && token->isCancelled()) || own->isCancelled())
                    throw TessalError::operationCancelled();
                auto body = std::make_shared<HttpFileRangeBody>(
                    plan.localPath, qint64(number - 1) * plan.partSize, plan.partSize);
                // One read of the part: the bytes signed are the bytes sent.
                body->load(partBytes);
                const QByteArray hash = body->sha256Hex();
                const qint64 bytes = body->size();
                const std::optional<QString> etag = m_target.client->uploadPart(
                    m_target.bucket, m_target.key, uploadId, number, {body, hash});
                if (!etag)
                    throw TessalError::connectionFailed(
                        QStringLiteral("S3 did not confirm part %1").arg(number));
                qint64 nowSent = 0;
                double fraction = 0;
                {
                    std::lock_guard lock(mutex);
                    parts[number] = *etag;
                    completed += bytes;
                    sent += bytes;
                    nowSent = sent;
                    fraction = plan.size > 0 ? double(completed) / double(plan.size) : 1.0;
                }
                // Runs outside the lock and on whichever thread finished the part, so progress
                // must cope with concurrent calls and with fractions that arrive out of order.
                if (progress)
                    progress(fraction);
                pacer.pace(nowSent, throttle ? throttle->bytesPerSecond() : 0, token.get());
            } catch (...) {
                {
                    std::lock_guard lock(mutex);
                    // The error is stored before the others are cancelled. The failures that
                    // cancel provokes therefore find firstError taken and cannot hide the cause.
                    if (!firstError)
                        firstError = std::current_exception();
                }
                partTokens.cancelAll();
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread is a sender as well; a single pending part starts
    // no thread.
    for (int i = 1; i < workers; ++i)
        threads.emplace_back(TransferScope::bound(work));
    work();
    // The senders use this call's locals by reference, so they must all have ended before it
    // returns. After the joins firstError can be read without the lock.
    for (std::thread& thread : threads)
        thread.join();
    if (firstError)
        rethrow(firstError, token);
}

// The map iterates in ascending part number, the order completeMultipartUpload asks for, whatever
// order the parts finished in.
void S3MultipartUpload::complete(const QString& uploadId, const std::map<int, QString>& parts) const
{
    QList<S3Client::Part> list;
    for (const auto& [number, etag] : parts)
        list.append({number, etag});
    m_target.client->completeMultipartUpload(m_target.bucket, m_target.key, uploadId, list);
}
