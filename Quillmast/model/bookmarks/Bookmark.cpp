/*
 * Builds bookmarks with a new id and converts them to and from JSON objects, where fromJson()
 * yields a complete bookmark or nothing.
 */
#include "Quillmast/model/bookmarks/Bookmark.h"

#include "Quillmast/model/search/StoredSearchJson.h"

Bookmark Bookmark::make(QString name, QString path, std::optional<QString> icon,
                        std::optional<QString> shortcut)
{
    return Bookmark{QUuid::createUuid(), std::move(name), std::move(path), std::move(icon),
                    std::move(shortcut)};
}

QJsonObject Bookmark::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), StoredSearchJson::uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("path"), path);
    // Presence is tested, not content: an icon that is set but empty is still written.
    if (icon)
        object.insert(QStringLiteral("icon"), *icon);
    if (shortcut)
        object.insert(QStringLiteral("shortcut"), *shortcut);
    return object;
}

std::optional<Bookmark> Bookmark::fromJson(const QJsonObject& object)
{
    using namespace StoredSearchJson;
    const auto id = readUuid(object, "id");
    const auto name = readString(object, "name");
    const auto path = readString(object, "path");
    if (!id || !name || !path)
        return std::nullopt;
    Bookmark bookmark{*id, *name, *path, std::nullopt, std::nullopt};
    // The helper fills the bookmark in place, so both optional fields start as none, and a false
    // result discards the half-filled bookmark.
    if (!readOptionalString(object, "icon", bookmark.icon)
        || !readOptionalString(object, "shortcut", bookmark.shortcut))
        return std::nullopt;
    return bookmark;
}
