/*
 * Copies an object range by range through S3Client: start an upload, copy the parts one after
 * another, then complete it with their ETags. Everything after the start runs in one try block, so
 * a missing ETag, a refused part and a failed completion all lead to the same abort, after which
 * the first error goes on to the caller.
 */
#include "TessalCore/s3/S3MultipartCopy.h"

#include "TessalCore/core/CaughtError.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/s3/S3Client.h"
#include "TessalCore/s3/S3Log.h"
#include "TessalCore/transfer/TransferScope.h"

#include <algorithm>
#include <exception>

S3MultipartCopy::S3MultipartCopy(const S3Client& client, QString bucket, qint64 partSize)
    : m_client(client)
    , m_bucket(std::move(bucket))
    , m_partSize(partSize)
{
}

void S3MultipartCopy::run(const QString& sourceKey, const QString& destinationKey, qint64 size) const
{
    const std::optional<QString> uploadId = m_client.createMultipartUpload(m_bucket, destinationKey);
    // Thrown outside the try block: without an id there is nothing to abort.
    if (!uploadId)
        throw TessalError::connectionFailed(QStringLiteral("S3 did not start the copy"));
    try {
        QList<S3Client::Part> parts;
        for (qint64 first = 0; first < size; first += m_partSize) {
            const int number = int(parts.size()) + 1;
            // Both ends of the range are inclusive, hence the -1, and the last part takes what is
            // left. Size 1000 with parts of 400 gives 0..399, 400..799 and 800..999.
            const qint64 last = std::min(size, first + m_partSize) - 1;
            const std::optional<QString> etag
                = m_client.uploadPartCopy(m_bucket, destinationKey, *uploadId, number, sourceKey, first, last);
            if (!etag)
                throw TessalError::connectionFailed(QStringLiteral("S3 did not confirm part %1").arg(number));
            parts.append({number, *etag});
        }
        m_client.completeMultipartUpload(m_bucket, destinationKey, *uploadId, parts);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            // Not under the transfer's token: a cancelled copy is aborted too.
            const TransferScope unbound(nullptr, nullptr);
            m_client.abortMultipartUpload(m_bucket, destinationKey, *uploadId);
        } catch (...) {
            qCWarning(lcS3) << "could not abort the copy to" << destinationKey
                            << CaughtError::describe(std::current_exception());
            // The failure that stopped the copy is the one worth reporting.
        }
        std::rethrow_exception(error);
    }
}
