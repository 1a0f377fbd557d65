#pragma once

#include "Quillmast/ui/theme/FontChain.h"
#include "Quillmast/ui/theme/ThemeColor.h"

#include <QSize>
#include <QString>

#include <optional>

// Light or dark look that a theme can ask for.
enum class Appearance { light, dark };

// The translucent backdrop a themed area asks for; the desktop draws none,
// so views use it only to pick between their sidebar and window colours.
enum class VisualEffectMaterial { sidebar = 7, windowBackground = 12, contentBackground = 18 };
enum class VisualEffectBlendingMode { behindWindow = 0 };

// Everything a theme is: the built-in themes are records of a table, a
// user's theme is a record read from a file. Values that change while the
// application runs (named colours, font chains, the DOS resolution) are
// stored as their rule and worked out each time Theme is read.
struct ThemeRecord
{
    // Stable identifier, stored as the selected theme.
    QString id;
    QString name;

    ThemeColor background;
    // Text of ordinary files and general text.
    ThemeColor foreground;
    ThemeColor selection;
    ThemeColor cursor;
    // Text on highlighted rows.
    ThemeColor selectedText;
    ThemeColor directory;
    ThemeColor executable;
    ThemeColor symlink;
    ThemeColor hiddenFile;
    ThemeColor header;
    ThemeColor headerBackground;
    ThemeColor border;
    ThemeColor statusBarBackground;
    ThemeColor statusBarForeground;
    ThemeColor activeTab;
    ThemeColor inactiveTab;
    // Absent: rows do not alternate their background.
    std::optional<ThemeColor> alternateRow;

    // Absent: statusBarForeground.
    std::optional<ThemeColor> functionKey;
    // Absent: the status bar's background.
    std::optional<ThemeColor> functionKeyBarBackground;
    // Absent: the labels have no background of their own.
    std::optional<ThemeColor> functionKeyLabelBackground;
    // Absent: statusBarForeground.
    std::optional<ThemeColor> functionKeyLabelForeground;
    // Both absent: the list header is the style's own.
    std::optional<ThemeColor> tableHeaderText;
    std::optional<ThemeColor> tableHeaderBackground;
    // Absent: directory.
    std::optional<ThemeColor> directoryMarkerColor;
    // Absent: hiddenFile.
    std::optional<ThemeColor> fileMarkerColor;

    FontChain font;
    FontChain headerFont;
    FontChain statusFont;
    FontChain functionKeyFont = FontChain::monospaced(11, QFont::Normal);

    // Height of a list row, in pixels.
    double rowHeight = 22;
    bool rowHeightDoublesAtDosResolution = false;
    QSize iconSize;
    double cornerRadius = 0;
    double borderWidth = 1;

    VisualEffectMaterial vibrancyMaterial = VisualEffectMaterial::windowBackground;
    VisualEffectBlendingMode vibrancyBlendingMode = VisualEffectBlendingMode::behindWindow;
    VisualEffectMaterial sidebarMaterial = VisualEffectMaterial::windowBackground;

    bool showsFileIcons = false;
    bool usesAlternatingRows = false;
    // A retro theme: text-mode rows, frames and effects.
    bool supportsRetroEffects = false;
    bool prefersColumnView = false;
    bool prefersCenteredPathHeader = false;
    bool showsCursorInfoLine = false;
    // With the text-mode path line: centred, or starting at the left.
    bool headerPathCentered = true;
    // Lines of the frame around each pane: 0 none, 1 single, 2 double.
    int paneFrameLineCount = 0;
    // Texts in front of folder and file names where icons are not shown.
    std::optional<QString> directoryMarker;
    std::optional<QString> fileMarker;
    // Absent: the system decides.
    std::optional<Appearance> preferredAppearance;
    // A user's theme (stored or from the themes folder), not a built-in one.
    bool isCustom = false;
};
