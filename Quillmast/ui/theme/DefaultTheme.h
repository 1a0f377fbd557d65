/*
 * Declares a theme whose metrics, materials and flags are constants answered inline, while its
 * colours and fonts are worked out on each call in the source file. It holds no data of its own
 * beyond the shared id.
 */
#pragma once

#include "Quillmast/ui/theme/Theme.h"

// "Modern", the theme a new installation starts with: the desktop's own
// light or dark colours and fonts, file icons, no retro layout.
class DefaultTheme : public Theme
{
public:
    // id() returns this same string, so code that compares a theme's id with kId needs no second
    // literal to keep in step.
    static inline const QString kId = QStringLiteral("modern");

    QString id() const override { return kId; }
    QString name() const override { return QStringLiteral("Modern"); }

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
    std::optional<QColor> alternateRowColor() const override;

    QFont font() const override;
    QFont headerFont() const override;
    QFont statusFont() const override;
    // With 16-pixel icons this leaves 6 pixels of height to spare, 3 above and 3 below when the
    // icon is centred.
    double rowHeight() const override { return 22; }
    QSize iconSize() const override { return QSize(16, 16); }
    double cornerRadius() const override { return 8; }
    double borderWidth() const override { return 1; }

    VisualEffectMaterial vibrancyMaterial() const override { return VisualEffectMaterial::windowBackground; }
    VisualEffectBlendingMode vibrancyBlendingMode() const override
    {
        return VisualEffectBlendingMode::behindWindow;
    }
    VisualEffectMaterial sidebarMaterial() const override { return VisualEffectMaterial::sidebar; }

    bool showsFileIcons() const override { return true; }
    // Agrees with alternateRowColor, which has a value for this theme on every call; a change to
    // one of the two needs a look at the other.
    bool usesAlternatingRows() const override { return true; }
};
