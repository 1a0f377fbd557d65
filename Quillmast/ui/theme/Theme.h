#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <optional>

// Light or dark look that a theme can ask for.
enum class Appearance { light, dark };

// The translucent backdrop a themed area asks for; the desktop draws none,
// so views use it only to pick between their sidebar and window colours.
enum class VisualEffectMaterial { sidebar = 7, windowBackground = 12, contentBackground = 18 };
enum class VisualEffectBlendingMode { behindWindow = 0 };

// How the user interface looks: colours, fonts, row and icon metrics, and
// the flags that switch the panes into their text-mode retro layout. Views
// read the properties they need each time they apply or paint themselves;
// a theme computes every value on each read, so colours that follow the
// system palette stay current. Properties with a body have that default for
// every theme that does not declare them.
class Theme
{
public:
    virtual ~Theme() = default;

    // Stable identifier, stored as the selected theme.
    virtual QString id() const = 0;
    virtual QString name() const = 0;

    // --- colours ---
    virtual QColor backgroundColor() const = 0;
    virtual QColor foregroundColor() const = 0;
    virtual QColor selectionColor() const = 0;
    virtual QColor cursorColor() const = 0;
    virtual QColor selectedTextColor() const = 0;
    virtual QColor directoryColor() const = 0;
    virtual QColor executableColor() const = 0;
    virtual QColor symlinkColor() const = 0;
    virtual QColor hiddenFileColor() const = 0;
    virtual QColor headerColor() const = 0;
    virtual QColor headerBackgroundColor() const = 0;
    virtual QColor borderColor() const = 0;
    virtual QColor statusBarBackground() const = 0;
    virtual QColor statusBarForeground() const = 0;
    virtual QColor activeTabColor() const = 0;
    virtual QColor inactiveTabColor() const = 0;
    // Absent: rows do not alternate their background.
    virtual std::optional<QColor> alternateRowColor() const = 0;
    virtual QColor functionKeyColor() const { return statusBarForeground(); }
    // Absent: the status bar's background.
    virtual std::optional<QColor> functionKeyBarBackground() const { return std::nullopt; }
    // Absent: the labels have no background of their own.
    virtual std::optional<QColor> functionKeyLabelBackground() const { return std::nullopt; }
    virtual QColor functionKeyLabelForeground() const { return statusBarForeground(); }
    // Both absent: the list header is the style's own.
    virtual std::optional<QColor> tableHeaderTextColor() const { return std::nullopt; }
    virtual std::optional<QColor> tableHeaderBackground() const { return std::nullopt; }
    virtual QColor directoryMarkerColor() const { return directoryColor(); }
    virtual QColor fileMarkerColor() const { return hiddenFileColor(); }

    // --- fonts and metrics ---
    virtual QFont font() const = 0;
    virtual QFont headerFont() const = 0;
    virtual QFont statusFont() const = 0;
    virtual QFont functionKeyFont() const;
    // Height of a list row, in pixels.
    virtual double rowHeight() const = 0;
    virtual QSize iconSize() const = 0;
    virtual double cornerRadius() const = 0;
    virtual double borderWidth() const = 0;

    // --- materials ---
    virtual VisualEffectMaterial vibrancyMaterial() const = 0;
    virtual VisualEffectBlendingMode vibrancyBlendingMode() const = 0;
    virtual VisualEffectMaterial sidebarMaterial() const = 0;

    // --- flags ---
    virtual bool showsFileIcons() const = 0;
    virtual bool usesAlternatingRows() const = 0;
    // A retro theme: text-mode rows, frames and effects.
    virtual bool supportsRetroEffects() const { return false; }
    virtual bool prefersColumnView() const { return false; }
    virtual bool prefersCenteredPathHeader() const { return false; }
    virtual bool showsCursorInfoLine() const { return false; }
    // With the text-mode path line: centred, or starting at the left.
    virtual bool headerPathCentered() const { return true; }
    // Lines of the frame around each pane: 0 none, 1 single, 2 double.
    virtual int paneFrameLineCount() const { return 0; }
    // Texts in front of folder and file names where icons are not shown.
    virtual std::optional<QString> directoryMarker() const { return std::nullopt; }
    virtual std::optional<QString> fileMarker() const { return std::nullopt; }
    // Absent: the system decides.
    virtual std::optional<Appearance> preferredAppearance() const { return std::nullopt; }
};
