/*
 * Converts between the bookmark map and its JSON text. Decoding is all or nothing: one bad member
 * makes the whole value unreadable, so a caller can tell a damaged value from a shorter one.
 */
#include "Quillmast/model/access/StoredFolderBookmarks.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isValidUnicodeKey(const QString& text)
{
    return QString::fromUtf8(text.toUtf8()) == text;
}

std::optional<QByteArray> base64(const QJsonValue& value)
{
    const QString text = value.toString();
    // toString gives empty text for a value that is no string, which would pass the length test,
    // hence isString. The length test demands padding: "QUI=" has 4 characters and passes, "QUI"
    // has 3 and is refused.
    if (!value.isString() || text.size() % 4 != 0)
        return std::nullopt;
    const auto decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

}  // namespace

QByteArray StoredFolderBookmarks::encode(const Entries& entries)
{
    QJsonObject object;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        object.insert(entry.key(), QString::fromLatin1(entry.value().toBase64()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<StoredFolderBookmarks::Entries> StoredFolderBookmarks::decode(const QByteArray& stored)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Entries entries;
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::optional<QByteArray> data = base64(member.value());
        if (!data || !isValidUnicodeKey(member.key()))
            return std::nullopt;
        entries.insert(member.key(), *data);
    }
    return entries;
}
