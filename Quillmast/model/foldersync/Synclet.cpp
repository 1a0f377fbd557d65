/*
 * Converts lists of folder presets to a compact JSON array and back. decode() parses the document
 * and passes each element to fromJson(); one bad element fails the whole list, so a caller cannot
 * mistake a shortened list for the stored one. encode() writes the same keys that fromJson()
 * demands, so a key has to change in both.
 */
#include "Quillmast/model/foldersync/Synclet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<Synclet> fromJson(const QJsonObject& object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    const QStringList texts{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("leftPath"),
                            QStringLiteral("rightPath")};
    const QStringList switches{QStringLiteral("showEqual"), QStringLiteral("showDifferent"),
                               QStringLiteral("showLeftOnly"), QStringLiteral("showRightOnly")};
    // Types are checked up front because toString() and toBool() turn a wrong type into an empty
    // text or false without an error. A missing key yields an undefined value and fails here too.
    for (const QString& key : texts) {
        if (!object.value(key).isString())
            return std::nullopt;
    }
    for (const QString& key : switches) {
        if (!object.value(key).isBool())
            return std::nullopt;
    }
    // Only the plain 8-4-4-4-12 form, as stored; QUuid would also take braces.
    const QString idText = id.toString();
    const QUuid uuid = QUuid::fromString(idText);
    // 32 hex digits and 4 hyphens make 36 characters; the braced form has 38. Malformed text of
    // the right length gives a null id.
    if (idText.size() != 36 || uuid.isNull())
        return std::nullopt;
    Synclet synclet;
    synclet.id = uuid;
    synclet.name = object.value(QLatin1String("name")).toString();
    synclet.leftPath = object.value(QLatin1String("leftPath")).toString();
    synclet.rightPath = object.value(QLatin1String("rightPath")).toString();
    synclet.showEqual = object.value(QLatin1String("showEqual")).toBool();
    synclet.showDifferent = object.value(QLatin1String("showDifferent")).toBool();
    synclet.showLeftOnly = object.value(QLatin1String("showLeftOnly")).toBool();
    synclet.showRightOnly = object.value(QLatin1String("showRightOnly")).toBool();
    return synclet;
}

}  // namespace

QByteArray Synclet::encode(const QList<Synclet>& synclets)
{
    QJsonArray array;
    for (const Synclet& synclet : synclets) {
        // WithoutBraces matters: the default form of toString() adds braces, and fromJson() would
        // refuse it on the next read.
        array.append(QJsonObject{
            {QStringLiteral("id"), synclet.id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), synclet.name},
            {QStringLiteral("leftPath"), synclet.leftPath},
            {QStringLiteral("rightPath"), synclet.rightPath},
            {QStringLiteral("showEqual"), synclet.showEqual},
            {QStringLiteral("showDifferent"), synclet.showDifferent},
            {QStringLiteral("showLeftOnly"), synclet.showLeftOnly},
            {QStringLiteral("showRightOnly"), synclet.showRightOnly},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Synclet>> Synclet::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error and gives nothing, whereas "[]" is valid and gives an empty
    // list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Synclet> synclets;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const std::optional<Synclet> synclet = fromJson(value.toObject());
        if (!synclet)
            return std::nullopt;
        synclets.append(*synclet);
    }
    return synclets;
}
