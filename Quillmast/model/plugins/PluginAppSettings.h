#pragma once

#include <QString>

// Which of the application's own settings a plug-in may read through
// "quill.settings" (never write).
namespace PluginAppSettings {

// The key begins with "Quill", "Theme" or "Show" and names nothing private
// (a password, token, connection, plug-in, shell ...) in any letter case.
bool isReadableAppSetting(const QString& key);

}  // namespace PluginAppSettings
