#pragma once

#include "TessalCore/s3/S3Client.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DiagnosticLog;
class S3UploadRecords;
class TransferCancellationToken;

// One local file sent to one object as a multipart upload. Each part is
// read once into memory, hashed and sent from there, up to four at a time (one under a rate cap in
// force at the start), each bound to a token of its own that the transfer's
// cancel reaches, so a cancel ends every part on the wire at once. Pause
// holds back parts not yet started. Blocking; runs on a transfer worker.
//
// The resumable form records the upload (S3UploadRecords) as soon as the
// server opened it and keeps record and parts after a failure; the next run
// for the same object and unchanged file asks the server which parts it
// holds and sends only the others. The managed form records nothing and
// aborts the upload on the server when it fails.
class S3MultipartUpload
{
public:
    using Fraction = std::function<void(double)>;

    static constexpr qint64 minimumPartSize = 16 * 1024 * 1024;
    static constexpr qint64 maximumPartCount = 10000;

    struct Target
    {
        std::shared_ptr<const S3Client> client;
        QString bucket;
        QString key;
        // Where the resumable form keeps its record.
        QString resumeKey;
    };

    // 16 MiB, or for files beyond 10,000 such parts the 1 MiB multiple that
    // keeps the count at 10,000 or below.
    static qint64 partSizeFor(qint64 size);
    // "<local path>|<size>|<modification seconds since 1970>".
    static QString sourceStamp(const QString& localPath, qint64 size);

    // The parts the server holds for the upload, by number, across every
    // page of ListParts; nothing when any request fails.
    static std::optional<std::map<int, S3Client::ListedPart>>
    uploadedParts(const S3Client& client, const QString& bucket, const QString& key, const QString& uploadId);

    S3MultipartUpload(Target target, const S3UploadRecords& records, DiagnosticLog& log);

    // Both throw TessalError::operationCancelled once the token is
    // cancelled, notFound(localPath) for a file that cannot be opened,
    // connectionFailed("S3 did not start the upload") or ("S3 did not
    // confirm part N") for answers without an id, and the server's S3Error
    // or NetworkError as they came.
    void runResumable(const QString& localPath, qint64 size, const Fraction& progress,
                      const std::shared_ptr<TransferCancellationToken>& token) const;
    void runManaged(const QString& localPath, qint64 size, const Fraction& progress,
                    const std::shared_ptr<TransferCancellationToken>& token) const;

private:
    struct Plan;

    std::optional<std::map<int, QString>> resumedParts(const Plan& plan, const QString& uploadId) const;
    QString startUpload() const;
    void sendParts(const Plan& plan, const QString& uploadId, std::map<int, QString>& parts,
                   const Fraction& progress, const std::shared_ptr<TransferCancellationToken>& token) const;
    void complete(const QString& uploadId, const std::map<int, QString>& parts) const;

    Target m_target;
    const S3UploadRecords& m_records;
    DiagnosticLog& m_log;
};
