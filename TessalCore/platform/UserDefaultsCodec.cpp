/*
 * Turns a map of settings into JSON text and back, keeping the type of each value. Each direction
 * is a pair of functions that call each other: one handles the type-and-value wrapper, the other
 * the payload, and a list or map payload goes back to the wrapper function for each element. The
 * top-level map is the exception: it is written and read as a bare payload, with no wrapper of its
 * own. Both directions take their tags from one constant table. When reading, a single malformed
 * entry at any depth makes the whole result come to nothing.
 */
#include "TessalCore/platform/UserDefaultsCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using StoredType = UserDefaults::StoredType;
using UserDefaultsCodec::storedTypeOf;

namespace {

// Plain JSON loses the difference between 1, 1.0 and true, so every value is
// written as {"type": <tag>, "value": <value>}, nested values too.
const QString kTypeKey = QStringLiteral("type");
const QString kValueKey = QStringLiteral("value");

// Read in both directions, so renaming a tag here also makes files that hold the old tag fail to
// decode as a whole. There is no row for absent, so no tag text can lead to it.
const QList<std::pair<StoredType, QString>> kTags = {
    {StoredType::boolean, QStringLiteral("boolean")},
    {StoredType::integer, QStringLiteral("integer")},
    {StoredType::real, QStringLiteral("double")},
    {StoredType::string, QStringLiteral("string")},
    {StoredType::data, QStringLiteral("data")},
    {StoredType::array, QStringLiteral("array")},
    {StoredType::dictionary, QStringLiteral("dictionary")},
};

QString tagOf(StoredType type)
{
    for (const auto& [candidate, tag] : kTags) {
        if (candidate == type)
            return tag;
    }
    // Reached for absent: the null string matches no row in typeOfTag, so an entry written with it
    // would make a later decode fail. Values must therefore be in stored form before they are
    // encoded.
    return {};
}

std::optional<StoredType> typeOfTag(const QString& tag)
{
    for (const auto& [type, candidate] : kTags) {
        if (candidate == tag)
            return type;
    }
    return std::nullopt;
}

QJsonObject encoded(const QVariant& value);

QJsonValue encodedPayload(const QVariant& value)
{
    switch (storedTypeOf(value)) {
    case StoredType::boolean: return value.toBool();
    // Kept as a 64-bit integer in the JSON value, so 9007199254740993 is written digit for digit,
    // where a double would round it to 9007199254740992.
    case StoredType::integer: return qint64(value.toLongLong());
    case StoredType::real: {
        // JSON has no infinities or NaN; their text form reads back exactly.
        const double number = value.toDouble();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QString::number(number));
    }
    case StoredType::string: return value.toString();
    case StoredType::data: return QString::fromLatin1(value.toByteArray().toBase64());
    case StoredType::array: {
        QJsonArray array;
        // Each element gets its own wrapper, so a list may mix types: true becomes {"type":
        // "boolean", "value": true} inside the array.
        for (const QVariant& element : value.toList())
            array.append(encoded(element));
        return array;
    }
    case StoredType::dictionary: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), encoded(it.value()));
        return object;
    }
    case StoredType::absent: break;
    }
    return {};
}

QJsonObject encoded(const QVariant& value)
{
    return {{kTypeKey, tagOf(storedTypeOf(value))}, {kValueKey, encodedPayload(value)}};
}

std::optional<QVariant> decoded(const QJsonValue& json);

// The tag has already settled that this is a double. isDouble holds for whole numbers too, so a
// payload of 1 comes back as 1.0, not as an integer.
std::optional<QVariant> decodedReal(const QJsonValue& payload)
{
    if (payload.isDouble())
        return QVariant(payload.toDouble());
    bool ok = false;
    const double number = payload.toString().toDouble(&ok);
    // Text is accepted just for the non-finite numbers that encodedPayload writes that way: "inf"
    // passes, while "1.5" is refused because it is finite.
    if (!payload.isString() || !ok || std::isfinite(number))
        return std::nullopt;
    return QVariant(number);
}

std::optional<QVariant> decodedPayload(StoredType type, const QJsonValue& payload)
{
    switch (type) {
    case StoredType::boolean:
        return payload.isBool() ? std::optional(QVariant(payload.toBool())) : std::nullopt;
    case StoredType::integer:
        // toVariant gives a qlonglong for a whole number that fits 64 bits. A payload of 1.5 or
        // true has another type and is refused, not rounded or converted.
        if (payload.toVariant().typeId() != QMetaType::LongLong)
            return std::nullopt;
        return QVariant(qlonglong(payload.toInteger()));
    case StoredType::real: return decodedReal(payload);
    case StoredType::string:
        return payload.isString() ? std::optional(QVariant(payload.toString())) : std::nullopt;
    case StoredType::data: {
        // The abort option makes a stray character fail the entry; by default it would be skipped
        // and give different bytes. A payload that is not text arrives here as an empty string,
        // which is valid Base64, so the isString check below is what refuses it.
        auto bytes = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (!payload.isString() || !bytes)
            return std::nullopt;
        return QVariant(*bytes);
    }
    case StoredType::array: {
        if (!payload.isArray())
            return std::nullopt;
        QVariantList list;
        for (const QJsonValue& element : payload.toArray()) {
            auto value = decoded(element);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    case StoredType::dictionary: {
        if (!payload.isObject())
            return std::nullopt;
        QVariantMap map;
        const QJsonObject object = payload.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto value = decoded(it.value());
            if (!value)
                return std::nullopt;
            map.insert(it.key(), *value);
        }
        return QVariant(map);
    }
    case StoredType::absent: break;
    }
    return std::nullopt;
}

// The value a typed JSON entry holds, or nothing when it is malformed.
std::optional<QVariant> decoded(const QJsonValue& json)
{
    const QJsonObject entry = json.toObject();
    const auto type = typeOfTag(entry.value(kTypeKey).toString());
    // A known tag uses up one of the two members. If the other is not "value", the lookup below
    // gives an undefined payload, which each branch of decodedPayload refuses.
    if (!json.isObject() || entry.size() != 2 || !type)
        return std::nullopt;
    return decodedPayload(*type, entry.value(kValueKey));
}

}  // namespace

StoredType UserDefaultsCodec::storedTypeOf(const QVariant& value)
{
    // Compares the exact meta type: a QVariant holding an int or a QStringList counts as absent,
    // just like an invalid one.
    switch (value.typeId()) {
    case QMetaType::Bool: return StoredType::boolean;
    case QMetaType::LongLong: return StoredType::integer;
    case QMetaType::Double: return StoredType::real;
    case QMetaType::QString: return StoredType::string;
    case QMetaType::QByteArray: return StoredType::data;
    case QMetaType::QVariantList: return StoredType::array;
    case QMetaType::QVariantMap: return StoredType::dictionary;
    default: return StoredType::absent;
    }
}

QByteArray UserDefaultsCodec::encode(const QVariantMap& values)
{
    return QJsonDocument(encodedPayload(QVariant(values)).toObject()).toJson();
}

std::optional<QVariantMap> UserDefaultsCodec::decode(const QByteArray& contents)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    // Empty contents are a parse error, so they do not read as an empty map; "{}" does.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const std::optional<QVariant> values = decodedPayload(StoredType::dictionary, document.object());
    if (!values)
        return std::nullopt;
    return values->toMap();
}
