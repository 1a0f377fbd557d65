/*
 * Decides by name alone whether a setting may be read: the key must have an allowed beginning and
 * then contain none of the denied words.
 */
#include "Quillmast/model/plugins/PluginAppSettings.h"

#include <QStringList>

#include <algorithm>

namespace PluginAppSettings {

bool isReadableAppSetting(const QString& key)
{
    static const QStringList allowedStarts = {QStringLiteral("Quill"), QStringLiteral("Theme"), QStringLiteral("Show")};
    static const QStringList denied = {QStringLiteral("bookmark"), QStringLiteral("workspace"), QStringLiteral("connection"),
                                       QStringLiteral("credential"), QStringLiteral("password"), QStringLiteral("token"),
                                       QStringLiteral("secret"),   QStringLiteral("plugin"),    QStringLiteral("admin"),
                                       QStringLiteral("shell")};
    const bool allowedStart = std::any_of(allowedStarts.begin(), allowedStarts.end(),
                                          [&key](const QString& start) { return key.startsWith(start); });
    if (!allowedStart)
        return false;
    const QString lower = key.toLower();
    // Denied words match anywhere in the lowercased key, so "ShowPluginBar" passes the first test
    // yet is refused for holding "plugin". Words in the list must themselves be lowercase to
    // match.
    return std::none_of(denied.begin(), denied.end(), [&lower](const QString& word) { return lower.contains(word); });
}

}  // namespace PluginAppSettings
