#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The sixteen colours of a user's theme that the theme editor edits. The raw
// value is the name the editor shows.
enum class CustomThemeColorProperty {
    background,
    foreground,
    selection,
    cursor,
    selectedText,
    directory,
    executable,
    symlink,
    hiddenFile,
    header,
    headerBackground,
    border,
    statusBarBackground,
    statusBarForeground,
    activeTab,
    inactiveTab,
};

// Every case, in the editor's order.
QList<CustomThemeColorProperty> allCustomThemeColorProperties();
QString toRaw(CustomThemeColorProperty property);
// The case whose raw value is exactly the text.
std::optional<CustomThemeColorProperty> customThemeColorPropertyFromRaw(const QString& raw);
// The record's colour that the case edits.
ThemeColor ThemeRecord::*colorMember(CustomThemeColorProperty property);
