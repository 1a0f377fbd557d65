#pragma once

#include <QString>

#include <optional>

class QJsonObject;

// The JSON members that the stored view-settings records share: the view
// defaults and the per-folder entries. A reader answers nothing for a member
// that is missing or null, and sets mistyped when the member holds another
// JSON type, so that the caller can refuse the whole record.
namespace ViewSettingsJson {

inline const QString sortKey = QStringLiteral("sortKey");
inline const QString sortOrder = QStringLiteral("sortOrder");
inline const QString viewMode = QStringLiteral("viewMode");
inline const QString showHiddenFiles = QStringLiteral("showHiddenFiles");

std::optional<QString> text(const QJsonObject& object, const QString& member, bool& mistyped);
// A number that is not whole counts as mistyped.
std::optional<qint64> integer(const QJsonObject& object, const QString& member, bool& mistyped);
std::optional<bool> flag(const QJsonObject& object, const QString& member, bool& mistyped);

}  // namespace ViewSettingsJson
