#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>
#include <optional>

class UserDefaults;

// The view settings the user chose as defaults for every pane, stored as one
// JSON object under "viewDefaults". The fields hold raw values as text and
// integer: a value that names no case is passed over when the record is
// applied, not when it is read.
struct ViewDefaults
{
    static inline const QString defaultsKey = QStringLiteral("viewDefaults");

    QString sortKey;
    QString sortOrder;
    qint64 viewMode = 0;
    bool showHiddenFiles = false;

    bool operator==(const ViewDefaults&) const = default;

    // One object with the four members "sortKey", "sortOrder", "viewMode"
    // and "showHiddenFiles".
    QByteArray toJson() const;
    // Nothing unless all four members are present with their JSON types;
    // other members are ignored.
    static std::optional<ViewDefaults> fromJson(const QByteArray& json);

    // The stored record; nothing when it is absent or does not decode.
    static std::optional<ViewDefaults> saved(const UserDefaults& defaults);
    // The stored record, else name ascending in the list, with hidden items
    // as the flag "showHiddenFiles" says.
    static ViewDefaults effective(const UserDefaults& defaults);
    // Writes the record under "viewDefaults".
    void save(UserDefaults& defaults) const;
};

void PrintTo(const ViewDefaults& defaults, std::ostream* os);
