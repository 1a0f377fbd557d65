#pragma once

#include <QString>

// What a pane model posts on the default notification center, with itself
// as the object: after every current listing and every selection change,
// and whenever its cursor moves. The main window refreshes its status bar,
// preview and active-pane marker from them.
namespace PaneNotifications {

inline const QString paneStateDidChange = QStringLiteral("Quillmast.PaneStateDidChange");
inline const QString paneCursorDidChange = QStringLiteral("Quillmast.PaneCursorDidChange");

}  // namespace PaneNotifications
