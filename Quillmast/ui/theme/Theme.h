#pragma once

#include "Quillmast/ui/theme/ThemeRecord.h"

// How the user interface looks, read from a theme record. Views read the
// properties they need each time they apply or paint themselves; every read
// works the value out anew, so named colours follow the light or dark
// palette and the retro fonts and rows follow the DOS resolution. A property
// the record leaves absent follows the property its comment names.
class Theme
{
public:
    explicit Theme(ThemeRecord record);

    const ThemeRecord& record() const { return m_record; }

    QString id() const { return m_record.id; }
    QString name() const { return m_record.name; }

    // --- colours ---
    QColor backgroundColor() const { return m_record.background.resolve(); }
    QColor foregroundColor() const { return m_record.foreground.resolve(); }
    QColor selectionColor() const { return m_record.selection.resolve(); }
    QColor cursorColor() const { return m_record.cursor.resolve(); }
    QColor selectedTextColor() const { return m_record.selectedText.resolve(); }
    QColor directoryColor() const { return m_record.directory.resolve(); }
    QColor executableColor() const { return m_record.executable.resolve(); }
    QColor symlinkColor() const { return m_record.symlink.resolve(); }
    QColor hiddenFileColor() const { return m_record.hiddenFile.resolve(); }
    QColor headerColor() const { return m_record.header.resolve(); }
    QColor headerBackgroundColor() const { return m_record.headerBackground.resolve(); }
    QColor borderColor() const { return m_record.border.resolve(); }
    QColor statusBarBackground() const { return m_record.statusBarBackground.resolve(); }
    QColor statusBarForeground() const { return m_record.statusBarForeground.resolve(); }
    QColor activeTabColor() const { return m_record.activeTab.resolve(); }
    QColor inactiveTabColor() const { return m_record.inactiveTab.resolve(); }
    std::optional<QColor> alternateRowColor() const { return resolved(m_record.alternateRow); }
    // statusBarForeground by default.
    QColor functionKeyColor() const;
    std::optional<QColor> functionKeyBarBackground() const
    {
        return resolved(m_record.functionKeyBarBackground);
    }
    std::optional<QColor> functionKeyLabelBackground() const
    {
        return resolved(m_record.functionKeyLabelBackground);
    }
    // statusBarForeground by default.
    QColor functionKeyLabelForeground() const;
    std::optional<QColor> tableHeaderTextColor() const { return resolved(m_record.tableHeaderText); }
    std::optional<QColor> tableHeaderBackground() const { return resolved(m_record.tableHeaderBackground); }
    // directoryColor by default.
    QColor directoryMarkerColor() const;
    // hiddenFileColor by default.
    QColor fileMarkerColor() const;

    // --- fonts and metrics ---
    QFont font() const { return m_record.font.resolve(); }
    QFont headerFont() const { return m_record.headerFont.resolve(); }
    QFont statusFont() const { return m_record.statusFont.resolve(); }
    QFont functionKeyFont() const { return m_record.functionKeyFont.resolve(); }
    // Height of a list row, in pixels.
    double rowHeight() const;
    QSize iconSize() const { return m_record.iconSize; }
    double cornerRadius() const { return m_record.cornerRadius; }
    double borderWidth() const { return m_record.borderWidth; }

    // --- materials ---
    VisualEffectMaterial vibrancyMaterial() const { return m_record.vibrancyMaterial; }
    VisualEffectBlendingMode vibrancyBlendingMode() const { return m_record.vibrancyBlendingMode; }
    VisualEffectMaterial sidebarMaterial() const { return m_record.sidebarMaterial; }

    // --- flags ---
    bool showsFileIcons() const { return m_record.showsFileIcons; }
    bool usesAlternatingRows() const { return m_record.usesAlternatingRows; }
    bool supportsRetroEffects() const { return m_record.supportsRetroEffects; }
    bool prefersColumnView() const { return m_record.prefersColumnView; }
    bool prefersCenteredPathHeader() const { return m_record.prefersCenteredPathHeader; }
    bool showsCursorInfoLine() const { return m_record.showsCursorInfoLine; }
    bool headerPathCentered() const { return m_record.headerPathCentered; }
    int paneFrameLineCount() const { return m_record.paneFrameLineCount; }
    std::optional<QString> directoryMarker() const { return m_record.directoryMarker; }
    std::optional<QString> fileMarker() const { return m_record.fileMarker; }
    std::optional<Appearance> preferredAppearance() const { return m_record.preferredAppearance; }

private:
    static std::optional<QColor> resolved(const std::optional<ThemeColor>& color);

    ThemeRecord m_record;
};
