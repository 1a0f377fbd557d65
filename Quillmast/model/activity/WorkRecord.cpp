/*
 * Turns lists of work records into compact JSON and back. encode() passes each record through
 * toJson() into one array, and decode() runs the array's elements through fromJson(), which
 * rejects a record that lacks an id or a positive pid. The two helpers have to agree on key names
 * and value forms, so a change in one needs the matching change in the other.
 */
#include "Quillmast/model/activity/WorkRecord.h"

#include "TessalCore/core/PathCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject toJson(const WorkRecord& record)
{
    QJsonObject object{{QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("operation"), record.operation},
                       {QStringLiteral("source"), record.source},
                       {QStringLiteral("destination"), record.destination},
                       {QStringLiteral("started"), record.started.toUTC().toString(Qt::ISODateWithMs)},
                       {QStringLiteral("pid"), record.pid},
                       {QStringLiteral("bootId"), record.bootId}};
    // As bytes: the folder is removed by this path, which must survive any name.
    if (!record.staging.isEmpty())
        object.insert(QStringLiteral("staging"),
                      QString::fromLatin1(PathCodec::encode(record.staging).toBase64()));
    return object;
}

std::optional<WorkRecord> fromJson(const QJsonObject& object)
{
    WorkRecord record;
    record.id = QUuid::fromString(object.value(QStringLiteral("id")).toString());
    // A missing or non-numeric pid reads as 0, so the check below drops it along with negative
    // ones.
    record.pid = object.value(QStringLiteral("pid")).toInteger();
    if (record.id.isNull() || record.pid <= 0)
        return std::nullopt;
    record.operation = object.value(QStringLiteral("operation")).toString();
    record.source = object.value(QStringLiteral("source")).toString();
    record.destination = object.value(QStringLiteral("destination")).toString();
    // Text that does not parse leaves an invalid time here, and the record is still kept.
    record.started
        = QDateTime::fromString(object.value(QStringLiteral("started")).toString(), Qt::ISODateWithMs);
    record.bootId = object.value(QStringLiteral("bootId")).toString();
    record.staging = PathCodec::decode(
        QByteArray::fromBase64(object.value(QStringLiteral("staging")).toString().toLatin1()));
    return record;
}

}  // namespace

QByteArray WorkRecord::encode(const QList<WorkRecord>& records)
{
    QJsonArray array;
    for (const WorkRecord& record : records)
        array.append(toJson(record));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<WorkRecord>> WorkRecord::decode(const QByteArray& data)
{
    // Broken JSON yields a null document, which is not an array either; an empty array passes and
    // gives an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    QList<WorkRecord> records;
    // An element that is not an object turns into an empty one, fails the id check and is skipped
    // without losing its neighbours.
    for (const QJsonValue& value : document.array()) {
        if (std::optional<WorkRecord> record = fromJson(value.toObject()))
            records.append(std::move(*record));
    }
    return records;
}
