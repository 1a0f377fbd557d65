/*
 * Fills one CommanderTheme::Look with fixed colours, fonts and metrics and hands it to the base
 * constructor, which is all this class adds.
 */
#include "Quillmast/ui/theme/NightjarCommanderTheme.h"

namespace {

// A free function, because the look must be complete before the base is constructed, when no
// member of the derived object exists yet.
CommanderTheme::Look look()
{
    CommanderTheme::Look look;
    look.id = NightjarCommanderTheme::kId;
    look.name = QStringLiteral("Nightjar Commander");
    // Channels are fractions of full intensity, so 0.67 is about 171 of 255.
    look.background = QColor::fromRgbF(0, 0, 0.67f);
    look.foreground = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    look.selection = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.cursor = QColor::fromRgbF(1, 1, 0.33f);
    look.selectedText = QColor::fromRgbF(0, 0, 0);
    look.directory = QColor::fromRgbF(1, 1, 1);
    look.executable = QColor::fromRgbF(0, 1, 0);
    look.symlink = QColor::fromRgbF(1, 0, 1);
    look.hiddenFile = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    look.header = QColor(Qt::black);
    look.headerBackground = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    look.border = QColor::fromRgbF(0.67f, 0.67f, 0.67f);
    look.statusBarBackground = QColor::fromRgbF(0, 0.5f, 0.5f);
    look.statusBarForeground = QColor(Qt::white);
    look.activeTab = QColor(Qt::white);
    look.inactiveTab = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    look.functionKeyLabelBackground = QColor::fromRgbF(0, 0.67f, 0.67f);
    look.tableHeaderText = QColor::fromRgbF(1, 1, 0.33f);
    // The same blue as look.background, so column titles differ from the list by their yellow text
    // alone.
    look.tableHeaderBackground = QColor::fromRgbF(0, 0, 0.67f);
    // Each family carries its own size, 14 or 13; the 12 after the list stands apart from both.
    look.mainFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 14},
                      {QStringLiteral("IBM Plex Mono"), QString(), 13}},
                     12};
    look.statusFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 14}}, 12};
    look.functionKeyFont = {{{QStringLiteral("Perfect DOS VGA 437"), QString(), 12}}, 11};
    look.rowHeight = 18;
    look.paneFrameLines = 1;
    look.pathCentered = false;
    return look;
}

}  // namespace

NightjarCommanderTheme::NightjarCommanderTheme()
    : CommanderTheme(look())
{
}
