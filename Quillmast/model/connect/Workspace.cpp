/*
 * Holds a named pair of pane locations and carries it to and from JSON. Reading is all or nothing:
 * a required part that is missing or malformed makes fromJson() give no value, so a caller never
 * gets a half-filled workspace. Two stored forms are read, pane objects under "left" and "right"
 * or bare paths under "leftPath" and "rightPath", but only the first is written.
 */
#include "Quillmast/model/connect/Workspace.h"

#include "Quillmast/model/search/StoredSearchJson.h"

#include <ostream>

namespace {

// Used for both writing and reading a pane's connection; the two must agree, or stored dates would
// be misread.
constexpr auto kDates = StoredCredential::DateForm::referenceSeconds;

std::optional<WorkspacePane> readPane(const QJsonValue& value)
{
    return value.isObject() ? WorkspacePane::fromJson(value.toObject()) : std::nullopt;
}

// The panes of the current form, or of the older one when "left" or "right" is missing.
std::optional<std::pair<WorkspacePane, WorkspacePane>> readPanes(const QJsonObject& object)
{
    const QJsonValue left = object.value(QLatin1String("left"));
    const QJsonValue right = object.value(QLatin1String("right"));
    // A "left" that is present but unreadable, null included, fails the read; it does not fall
    // back to the older paths.
    if (!left.isUndefined()) {
        const auto leftPane = readPane(left);
        if (!leftPane)
            return std::nullopt;
        if (!right.isUndefined()) {
            const auto rightPane = readPane(right);
            if (!rightPane)
                return std::nullopt;
            return std::pair{*leftPane, *rightPane};
        }
    }
    // Also reached when "left" is good but "right" is missing. Both paths are then required, and
    // the "left" pane already read is dropped.
    const auto leftPath = StoredSearchJson::readString(object, "leftPath");
    const auto rightPath = StoredSearchJson::readString(object, "rightPath");
    if (!leftPath || !rightPath)
        return std::nullopt;
    return std::pair{WorkspacePane{*leftPath, std::nullopt}, WorkspacePane{*rightPath, std::nullopt}};
}

}  // namespace

// Removes the password before the pane is made, because toJson() later writes out whatever
// connection the pane holds. A pane for a live connection should be made here.
WorkspacePane WorkspacePane::make(QString path, std::optional<StoredCredential> connection)
{
    if (connection)
        connection->password.reset();
    return WorkspacePane{std::move(path), std::move(connection)};
}

QString WorkspacePane::locationText() const
{
    return connection ? connection->displayString() + QLatin1Char(':') + path : path;
}

QJsonObject WorkspacePane::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), path);
    // The key is left out for a pane without a connection; fromJson() takes a missing key and a
    // null alike.
    if (connection)
        object.insert(QStringLiteral("connection"), connection->toJson(kDates));
    return object;
}

std::optional<WorkspacePane> WorkspacePane::fromJson(const QJsonObject& object)
{
    const auto path = StoredSearchJson::readString(object, "path");
    if (!path)
        return std::nullopt;
    const QJsonValue connection = object.value(QLatin1String("connection"));
    if (connection.isUndefined() || connection.isNull())
        return WorkspacePane{*path, std::nullopt};
    // A malformed connection voids the whole pane. Dropping only the connection would leave a
    // remote path that reads as a local one.
    if (!connection.isObject())
        return std::nullopt;
    auto credential = StoredCredential::fromJson(connection.toObject(), kDates);
    if (!credential)
        return std::nullopt;
    return WorkspacePane{*path, std::move(credential)};
}

Workspace Workspace::make(QString name, WorkspacePane left, WorkspacePane right,
                          std::optional<QString> shortcut)
{
    // The id and the creation time stay as construction leaves them; fromJson() is what replaces
    // them with stored ones.
    Workspace workspace{std::move(left), std::move(right)};
    workspace.name = std::move(name);
    workspace.shortcut = std::move(shortcut);
    return workspace;
}

QJsonObject Workspace::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), StoredSearchJson::uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("left"), left.toJson());
    object.insert(QStringLiteral("right"), right.toJson());
    if (shortcut)
        object.insert(QStringLiteral("shortcut"), *shortcut);
    // Must stay the counterpart of readDate() in fromJson(), which refuses a workspace without a
    // readable date.
    object.insert(QStringLiteral("createdAt"), StoredSearchJson::toStored(createdAt));
    return object;
}

std::optional<Workspace> Workspace::fromJson(const QJsonObject& object)
{
    using namespace StoredSearchJson;
    const auto id = readUuid(object, "id");
    const auto name = readString(object, "name");
    const auto createdAt = readDate(object, "createdAt");
    if (!id || !name || !createdAt)
        return std::nullopt;
    Workspace workspace;
    // Writes straight into the new workspace. The shortcut is optional, yet a value that cannot be
    // read voids the workspace instead of being skipped.
    if (!readOptionalString(object, "shortcut", workspace.shortcut))
        return std::nullopt;
    const auto panes = readPanes(object);
    if (!panes)
        return std::nullopt;
    workspace.left = panes->first;
    workspace.right = panes->second;
    // Puts the stored id in place of the new object's own, so that a workspace keeps its identity
    // when it is written and read back.
    workspace.id = *id;
    workspace.name = *name;
    workspace.createdAt = *createdAt;
    return workspace;
}

void PrintTo(const Workspace& workspace, std::ostream* os)
{
    *os << workspace.name.toStdString() << " {" << workspace.left.locationText().toStdString() << " | "
        << workspace.right.locationText().toStdString() << "}";
}
