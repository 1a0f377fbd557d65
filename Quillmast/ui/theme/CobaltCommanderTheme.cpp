/*
 * Supplies the colours, fonts and metrics of one text-mode theme as plain data and hands them to
 * the CommanderTheme constructor, which keeps them for its getters. Changing how the theme looks
 * means changing a value in look().
 */
#include "Quillmast/ui/theme/CobaltCommanderTheme.h"

namespace {

// Called while the base class is still to be constructed, so it must not depend on any member of
// the theme.
CommanderTheme::Look look()
{
    CommanderTheme::Look look;
    look.id = CobaltCommanderTheme::kId;
    look.name = QStringLiteral("Cobalt Commander");
    look.background = QColor::fromRgbF(0, 0, 0.67f);
    look.foreground = QColor::fromRgbF(0.67f, 1, 1);
    look.selection = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.cursor = QColor::fromRgbF(1, 1, 0);
    look.selectedText = QColor::fromRgbF(1, 1, 0);
    look.directory = QColor::fromRgbF(1, 1, 1);
    look.executable = QColor::fromRgbF(0, 1, 0);
    look.symlink = QColor::fromRgbF(1, 0, 1);
    look.hiddenFile = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    look.header = QColor::fromRgbF(0, 0, 0);
    look.headerBackground = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.border = QColor::fromRgbF(0.67f, 1, 1);
    look.statusBarBackground = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.statusBarForeground = QColor::fromRgbF(0, 0, 0);
    look.activeTab = QColor::fromRgbF(1, 1, 0);
    look.inactiveTab = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    look.functionKeyLabelBackground = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.tableHeaderText = QColor::fromRgbF(1, 1, 0.33f);
    look.tableHeaderBackground = QColor::fromRgbF(0, 0, 0.67f);
    // Tried from the top; 13 is the size of the system font used when none of the four is
    // installed. At a resolution scale of 2 the 14 becomes 28 and the 13 becomes 26.
    look.mainFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 14},
                      {QStringLiteral("DOS/V re. JPN16"), QString(), 14},
                      {QStringLiteral("Px437 IBM VGA8"), QString(), 14},
                      {QStringLiteral("IBM Plex Mono"), QString(), 13}},
                     13};
    look.statusFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 14},
                        {QStringLiteral("IBM Plex Mono"), QString(), 13}},
                       13};
    look.functionKeyFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 12}}, 11};
    // Doubles together with the main font: 16 for a 14 font, 32 for a 28 one.
    look.rowHeight = 16;
    look.paneFrameLines = 2;
    look.pathCentered = true;
    return look;
}

}  // namespace

CobaltCommanderTheme::CobaltCommanderTheme()
    : CommanderTheme(look())
{
}
