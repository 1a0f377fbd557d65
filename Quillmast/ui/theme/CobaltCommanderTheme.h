#pragma once

#include "Quillmast/ui/theme/Theme.h"

// "Cobalt Commander": the text-mode blue screen with DOS fonts, double-line
// pane frames and a centred path line.
class CobaltCommanderTheme : public Theme
{
public:
    static inline const QString kId = QStringLiteral("cobalt-commander");

    QString id() const override { return kId; }
    QString name() const override { return QStringLiteral("Cobalt Commander"); }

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
    std::optional<QColor> alternateRowColor() const override { return std::nullopt; }
    QColor functionKeyColor() const override { return QColor(Qt::white); }
    std::optional<QColor> functionKeyBarBackground() const override { return QColor(Qt::black); }
    std::optional<QColor> functionKeyLabelBackground() const override;
    QColor functionKeyLabelForeground() const override { return QColor(Qt::black); }
    std::optional<QColor> tableHeaderTextColor() const override;
    std::optional<QColor> tableHeaderBackground() const override;

    // The text fonts (but the status font) and the row height double with
    // the DOS resolution.
    QFont font() const override;
    QFont headerFont() const override;
    QFont statusFont() const override;
    QFont functionKeyFont() const override;
    double rowHeight() const override;
    QSize iconSize() const override { return QSize(0, 0); }
    double cornerRadius() const override { return 0; }
    double borderWidth() const override { return 1; }

    VisualEffectMaterial vibrancyMaterial() const override { return VisualEffectMaterial::windowBackground; }
    VisualEffectBlendingMode vibrancyBlendingMode() const override
    {
        return VisualEffectBlendingMode::behindWindow;
    }
    VisualEffectMaterial sidebarMaterial() const override { return VisualEffectMaterial::windowBackground; }

    bool showsFileIcons() const override { return false; }
    bool usesAlternatingRows() const override { return false; }
    bool supportsRetroEffects() const override { return true; }
    bool prefersColumnView() const override { return true; }
    bool prefersCenteredPathHeader() const override { return true; }
    bool showsCursorInfoLine() const override { return true; }
    int paneFrameLineCount() const override { return 2; }
    std::optional<Appearance> preferredAppearance() const override { return Appearance::dark; }
};
