/*
 * Declares a theme as a class that overrides the accessors of Theme with constants. It has no data
 * members of its own, so its answers do not change while the program runs. Short values are given
 * inline here, while colours and fonts are built in the source file.
 */
#pragma once

#include "Quillmast/ui/theme/Theme.h"

// "Bridge": a dark blue palette with fixed-pitch fonts and name markers in
// place of icons; asks for the dark look.
class BridgeTheme : public Theme
{
public:
    // Equal to the id of the bridge() record in BuiltInThemes.cpp; code that looks a theme up by
    // id depends on the exact text.
    static inline const QString kId = QStringLiteral("bridge");

    QString id() const override { return kId; }
    QString name() const override { return QStringLiteral("Bridge"); }

    QColor backgroundColor() const override;
    QColor foregroundColor() const override;
    QColor selectionColor() const override;
    QColor cursorColor() const override;
    QColor selectedTextColor() const override;
    QColor directoryColor() const override;
    QColor executableColor() const override;
    QColor symlinkColor() const override;
    QColor hiddenFileColor() const override;
    QColor headerColor() const override;
    QColor headerBackgroundColor() const override;
    QColor borderColor() const override;
    QColor statusBarBackground() const override;
    QColor statusBarForeground() const override;
    QColor activeTabColor() const override;
    QColor inactiveTabColor() const override;
    // Absent to go with usesAlternatingRows() being false; turning the stripes on means supplying
    // a colour here too.
    std::optional<QColor> alternateRowColor() const override { return std::nullopt; }
    QColor functionKeyColor() const override;
    QColor directoryMarkerColor() const override;
    QColor fileMarkerColor() const override;

    QFont font() const override;
    QFont headerFont() const override;
    QFont statusFont() const override;
    QFont functionKeyFont() const override;
    double rowHeight() const override { return 24; }
    // An empty size goes with showsFileIcons() being false, so both have to change if icons are
    // wanted.
    QSize iconSize() const override { return QSize(0, 0); }
    double cornerRadius() const override { return 8; }
    double borderWidth() const override { return 1; }

    VisualEffectMaterial vibrancyMaterial() const override { return VisualEffectMaterial::windowBackground; }
    VisualEffectBlendingMode vibrancyBlendingMode() const override
    {
        return VisualEffectBlendingMode::behindWindow;
    }
    VisualEffectMaterial sidebarMaterial() const override { return VisualEffectMaterial::windowBackground; }

    bool showsFileIcons() const override { return false; }
    bool usesAlternatingRows() const override { return false; }
    // The markers tell directories from files in place of the icons that are switched off above.
    std::optional<QString> directoryMarker() const override;
    std::optional<QString> fileMarker() const override;
    // A fixed answer, so with this theme the user's light or dark choice does not count.
    std::optional<Appearance> preferredAppearance() const override { return Appearance::dark; }
};
