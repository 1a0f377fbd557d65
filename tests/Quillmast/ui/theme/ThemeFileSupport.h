/*
 * Builds a complete user theme in its JSON form, so that a test has to choose only an id, a name
 * and a background. customThemeObject() fills in the fields and can be altered before use;
 * customThemeJson() turns the same object into the bytes of a theme file.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace test {

// A complete user theme object: every colour code is "102030" but the
// background, a 14-pixel monospaced font and 20-pixel rows.
inline QJsonObject customThemeObject(const QString& id, const QString& name, const QString& background)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    for (const char* key :
         {"foregroundHex", "selectionHex", "cursorHex", "selectedTextHex", "directoryHex", "executableHex",
          "symlinkHex", "hiddenFileHex", "headerHex", "headerBackgroundHex", "borderHex",
          "statusBarBackgroundHex", "statusBarForegroundHex", "activeTabHex", "inactiveTabHex"})
        object.insert(QLatin1String(key), QStringLiteral("102030"));
    // Inserted as given, with no check, so a caller can also pass a malformed code.
    object.insert(QStringLiteral("backgroundHex"), background);
    // Written with a hash sign and small letters, unlike the other codes, so a reader of this
    // object meets both spellings.
    object.insert(QStringLiteral("alternateRowHex"), QStringLiteral("#f0f0f0"));
    object.insert(QStringLiteral("rowHeightValue"), 20);
    object.insert(QStringLiteral("usesAlternatingRowsValue"), true);
    // A fraction, where the other measures are whole numbers, so a reader that cuts to integers
    // would lose the half.
    object.insert(QStringLiteral("cornerRadiusValue"), 4.5);
    object.insert(QStringLiteral("borderWidthValue"), 2);
    object.insert(QStringLiteral("showsFileIconsValue"), true);
    object.insert(QStringLiteral("iconSizeValue"), 18);
    object.insert(QStringLiteral("fontSizeValue"), 14);
    object.insert(QStringLiteral("useMonospacedFont"), true);
    return object;
}

inline QByteArray customThemeJson(const QString& id, const QString& name, const QString& background)
{
    return QJsonDocument(customThemeObject(id, name, background)).toJson();
}

}  // namespace test
