/*
 * Carries unfinished multipart uploads over from one run to the next: encode() turns a record into
 * JSON, setSavedUpload() puts that into one map held in the defaults, and savedUpload() finds it
 * there and hands it to decode(). No copy of the map is kept between calls, so several
 * S3UploadRecords objects over the same defaults work on the same entries.
 */
#include "TessalCore/s3/S3UploadRecords.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cmath>
#include <mutex>

namespace {

// Two uploads finishing at once must not lose each other's change.
std::mutex& storeMutex()
{
    static std::mutex mutex;
    return mutex;
}

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// A missing value or one of another type counts as an empty map; the next setSavedUpload() then
// replaces it.
QVariantMap storeOf(const UserDefaults& defaults)
{
    const QVariant value = defaults.value(S3UploadRecords::defaultsKey);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

}  // namespace

S3UploadRecords::S3UploadRecords(UserDefaults& defaults)
    : m_defaults(defaults)
{
}

QByteArray S3UploadRecords::encode(const S3SavedUpload& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("uploadId"), record.uploadId);
    object.insert(QStringLiteral("stamp"), record.stamp);
    object.insert(QStringLiteral("partSize"), record.partSize);
    object.insert(QStringLiteral("started"), double(referenceDate().msecsTo(record.started)) / 1000.0);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<S3SavedUpload> S3UploadRecords::decode(const QByteArray& json)
{
    // Malformed JSON gives an empty object, so the type checks below turn it into nullopt as they
    // do a missing field.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue uploadId = object.value(QStringLiteral("uploadId"));
    const QJsonValue stamp = object.value(QStringLiteral("stamp"));
    const QJsonValue partSize = object.value(QStringLiteral("partSize"));
    const QJsonValue started = object.value(QStringLiteral("started"));
    if (!uploadId.isString() || !stamp.isString() || !partSize.isDouble() || !started.isDouble())
        return std::nullopt;
    // JSON numbers arrive as doubles: 8388608 passes, 8388608.5 is refused rather than cut down to
    // a different part size.
    const double size = partSize.toDouble();
    if (size != std::floor(size))
        return std::nullopt;
    // encode() wrote milliseconds as a fraction, so 1500 ms is stored as 1.5; rounding keeps a
    // product just below a whole number from losing a millisecond.
    return S3SavedUpload{uploadId.toString(), stamp.toString(), qint64(size),
                         referenceDate().addMSecs(qint64(std::llround(started.toDouble() * 1000.0)))};
}

std::optional<S3SavedUpload> S3UploadRecords::savedUpload(const QString& resumeKey) const
{
    const QVariant value = storeOf(m_defaults).value(resumeKey);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return decode(value.toByteArray());
}

void S3UploadRecords::setSavedUpload(const QString& resumeKey,
                                     const std::optional<S3SavedUpload>& record) const
{
    // Held from the read to the write, so the map changed here is the latest one.
    std::lock_guard lock(storeMutex());
    QVariantMap store = storeOf(m_defaults);
    if (record)
        store.insert(resumeKey, encode(*record));
    else
        store.remove(resumeKey);
    m_defaults.set(defaultsKey, store);
}

QStringList S3UploadRecords::resumeKeys() const
{
    return storeOf(m_defaults).keys();
}
