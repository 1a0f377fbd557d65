#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// One multipart upload that was started and not yet completed: enough to
// find it again on the server and to tell whether the local file is still
// the one it began with.
struct S3SavedUpload
{
    QString uploadId;
    QString stamp;
    qint64 partSize = 0;
    QDateTime started;

    bool operator==(const S3SavedUpload&) const = default;
};

// The unfinished resumable uploads, kept in the defaults under
// "s3ResumableUploads" as a dictionary from resume key to the record's JSON
// (stored as data), so they outlive the process. Updates within the process
// are serialised; each one rewrites the whole dictionary. Thread-safe.
class S3UploadRecords
{
public:
    static inline const QString defaultsKey = QStringLiteral("s3ResumableUploads");

    explicit S3UploadRecords(UserDefaults& defaults);

    // Nothing for a missing key or a record that does not decode.
    std::optional<S3SavedUpload> savedUpload(const QString& resumeKey) const;
    // Stores record under resumeKey, or removes the key when there is none.
    void setSavedUpload(const QString& resumeKey, const std::optional<S3SavedUpload>& record) const;
    // Every stored resume key, decodable or not.
    QStringList resumeKeys() const;

    // The JSON object {"uploadId", "stamp", "partSize", "started"}, started
    // in seconds since 2001-01-01 00:00:00 UTC; decoding needs all four with
    // their types.
    static QByteArray encode(const S3SavedUpload& record);
    static std::optional<S3SavedUpload> decode(const QByteArray& json);

private:
    UserDefaults& m_defaults;
};
