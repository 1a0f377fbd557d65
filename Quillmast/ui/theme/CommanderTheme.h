/*
 * Implements the Theme interface for a family of themes from one value object, the Look. A derived
 * theme fills in a Look and passes it to the constructor; after that the object does not change.
 * Most getters return a field of the look or a constant shared by the family. The exceptions are
 * three font getters and the row height, which are worked out from the look at each call, and the
 * header font, which follows the main one.
 */
#pragma once

#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"

#include <QList>

// The text-mode blue-screen themes: DOS fonts, no icons, framed panes and
// the cursor information line. They differ only in their look; their text
// fonts (but the status font) and row height double with the DOS resolution.
class CommanderTheme : public Theme
{
public:
    // A font chain whose sizes are those at the normal resolution.
    struct FontChain
    {
        // In order of preference; the first installed font wins.
        QList<ThemeFonts::FontStep> steps;
        // Size of the fixed-pitch system font taken when no step is installed. It is scaled like
        // the steps.
        double fallbackSize = 0;
    };
    // All that a derived theme can vary without overriding a getter. Colours have no default here,
    // so one left out stays an invalid QColor.
    struct Look
    {
        QString id;
        QString name;
        QColor background;
        QColor foreground;
        QColor selection;
        QColor cursor;
        QColor selectedText;
        QColor directory;
        QColor executable;
        QColor symlink;
        QColor hiddenFile;
        QColor header;
        QColor headerBackground;
        QColor border;
        QColor statusBarBackground;
        QColor statusBarForeground;
        QColor activeTab;
        QColor inactiveTab;
        QColor functionKeyLabelBackground;
        QColor tableHeaderText;
        QColor tableHeaderBackground;
        // Also serves as the header font.
        FontChain mainFont;
        FontChain statusFont;
        FontChain functionKeyFont;
        // Height at the normal resolution; rowHeight() multiplies it by 1 or 2.
        double rowHeight = 0;
        // Zero unless the theme sets it.
        int paneFrameLines = 0;
        bool pathCentered = true;
    };

    // Takes the look by value and moves it into place, so the caller can pass a temporary without
    // a copy.
    explicit CommanderTheme(Look look);

    QString id() const override { return m_look.id; }
    QString name() const override { return m_look.name; }

    QColor backgroundColor() const override { return m_look.background; }
    QColor foregroundColor() const override { return m_look.foreground; }
    QColor selectionColor() const override { return m_look.selection; }
    QColor cursorColor() const override { return m_look.cursor; }
    QColor selectedTextColor() const override { return m_look.selectedText; }
    QColor directoryColor() const override { return m_look.directory; }
    QColor executableColor() const override { return m_look.executable; }
    QColor symlinkColor() const override { return m_look.symlink; }
    QColor hiddenFileColor() const override { return m_look.hiddenFile; }
    QColor headerColor() const override { return m_look.header; }
    QColor headerBackgroundColor() const override { return m_look.headerBackground; }
    QColor borderColor() const override { return m_look.border; }
    QColor statusBarBackground() const override { return m_look.statusBarBackground; }
    QColor statusBarForeground() const override { return m_look.statusBarForeground; }
    QColor activeTabColor() const override { return m_look.activeTab; }
    QColor inactiveTabColor() const override { return m_look.inactiveTab; }
    // No second row colour, in agreement with usesAlternatingRows() below.
    std::optional<QColor> alternateRowColor() const override { return std::nullopt; }
    // The function key bar has fixed colours except for the label background: white keys on a
    // black bar, black text on the label colour of the look. A look's label colour therefore has
    // to be readable under black.
    QColor functionKeyColor() const override { return QColor(Qt::white); }
    std::optional<QColor> functionKeyBarBackground() const override { return QColor(Qt::black); }
    std::optional<QColor> functionKeyLabelBackground() const override
    {
        return m_look.functionKeyLabelBackground;
    }
    QColor functionKeyLabelForeground() const override { return QColor(Qt::black); }
    std::optional<QColor> tableHeaderTextColor() const override { return m_look.tableHeaderText; }
    std::optional<QColor> tableHeaderBackground() const override { return m_look.tableHeaderBackground; }

    QFont font() const override;
    // Inherits the DOS resolution scaling through font().
    QFont headerFont() const override { return font(); }
    QFont statusFont() const override;
    QFont functionKeyFont() const override;
    double rowHeight() const override;
    // Goes with showsFileIcons() being false; a derived theme that turns icons on has to override
    // both.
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
    int paneFrameLineCount() const override { return m_look.paneFrameLines; }
    // Follows the look, unlike prefersCenteredPathHeader(), which is true for the whole family.
    bool headerPathCentered() const override { return m_look.pathCentered; }
    std::optional<Appearance> preferredAppearance() const override { return Appearance::dark; }

private:
    // Either 1 or 2, read afresh at each call.
    static double resolutionScale();
    // Scales the steps and the fallback alike, so the size does not depend on which of them is
    // chosen.
    static QFont fontOf(const FontChain& chain, double scale);

    // Const, so the getters can read it without regard to later changes; it also rules out
    // assigning one theme to another.
    const Look m_look;
};
