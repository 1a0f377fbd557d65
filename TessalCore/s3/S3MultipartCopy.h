#pragma once

#include <QString>

#include <QtGlobal>

class S3Client;

// A copy inside one bucket of an object too large for one CopyObject: a
// multipart upload whose parts the server copies from the source's byte
// ranges, so nothing passes through this machine. A failed or cancelled copy
// is aborted on the server. Blocking; requests run under the thread's
// transfer binding, so its token's cancel ends the one on the wire.
class S3MultipartCopy
{
public:
    // S3 refuses a single CopyObject of a larger source.
    static constexpr qint64 singleCopyLimit = 5LL * 1024 * 1024 * 1024;
    static constexpr qint64 defaultPartSize = 512LL * 1024 * 1024;

    S3MultipartCopy(const S3Client& client, QString bucket, qint64 partSize = defaultPartSize);

    // Throws connectionFailed("S3 did not start the copy") or ("S3 did not
    // confirm part N") for answers without an id, and the server's S3Error
    // or NetworkError as they came.
    void run(const QString& sourceKey, const QString& destinationKey, qint64 size) const;

private:
    const S3Client& m_client;
    const QString m_bucket;
    const qint64 m_partSize;
};
