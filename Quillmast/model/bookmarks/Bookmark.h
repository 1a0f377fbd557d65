#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One of the user's favourite folders.
struct Bookmark
{
    QUuid id;
    QString name;
    // Exactly as given, not normalised.
    QString path;
    // The name of a symbol (BookmarkIcons maps it to a theme icon); none for
    // the bookmarks the user adds.
    std::optional<QString> icon;
    // One character, a digit for the default bookmarks; none for the user's.
    std::optional<QString> shortcut;

    // With a fresh random id.
    static Bookmark make(QString name, QString path, std::optional<QString> icon = std::nullopt,
                         std::optional<QString> shortcut = std::nullopt);

    bool operator==(const Bookmark&) const = default;

    // "id" (upper-case UUID), "name", "path", and "icon" and "shortcut" when present.
    QJsonObject toJson() const;
    // None unless "id" is a UUID and "name" and "path" are texts; "icon" and
    // "shortcut" may be missing or null, other members are ignored.
    static std::optional<Bookmark> fromJson(const QJsonObject& object);
};
