/*
 * Holds the built-in themes as a table of ThemeRecord values and makes Theme objects from it. One
 * function per theme fills a record; the two commander themes pass theirs through textMode(),
 * which adds what they share. records() builds the table on its first call, and all(), ids() and
 * make() read it, so a theme added to the table shows up in all three. Each Theme is made anew
 * from its record, so callers share no objects with one another.
 */
#include "Quillmast/ui/theme/BuiltInThemes.h"

#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"

#include <QStringList>

namespace {

// Components run from 0 to 1; 0.67, used throughout the text-mode themes, comes to 171 of 255.
QColor rgb(float red, float green, float blue)
{
    return QColor::fromRgbF(red, green, blue);
}

// Takes the digits without a leading number sign, as the colours in bridge() are written.
QColor hex(const char* code)
{
    return ColorCodes::colorFromHex(QLatin1String(code));
}

// Font family names are matched against the installed fonts, so they have to be spelled exactly as
// the fonts spell them.
const QString perfectDos = QStringLiteral("Perfect DOS VGA 437");
const QString plexMono = QStringLiteral("IBM Plex Mono");
const QString jetBrainsMono = QStringLiteral("JetBrains Mono");

// Uses the system's colour roles in place of fixed colours, and sets no preferredAppearance, so
// this theme does not force a light or dark look.
ThemeRecord modern()
{
    // Designated initialisers have to follow the order in which ThemeRecord declares its fields,
    // and a field left out keeps its default. The same holds for the other records here.
    return {
        .id = BuiltInThemes::modernId,
        .name = QStringLiteral("Modern"),
        .background = SystemColor::windowBackground,
        .foreground = SystemColor::label,
        .selection = SystemColor::unemphasizedSelectedContentBackground,
        .cursor = SystemColor::selectedContentBackground,
        .selectedText = SystemColor::label,
        .directory = SystemColor::systemBlue,
        .executable = SystemColor::systemGreen,
        .symlink = SystemColor::systemPurple,
        .hiddenFile = SystemColor::secondaryLabel,
        .header = SystemColor::label,
        .headerBackground = SystemColor::windowBackground,
        .border = SystemColor::separator,
        .statusBarBackground = SystemColor::windowBackground,
        .statusBarForeground = SystemColor::secondaryLabel,
        .activeTab = SystemColor::controlAccent,
        .inactiveTab = SystemColor::tertiaryLabel,
        // Our palettes always carry an alternate base, so rows always alternate.
        .alternateRow = SystemColor::alternatingContentBackground,
        .font = FontChain::system(13, QFont::Normal),
        .headerFont = FontChain::system(11, QFont::DemiBold),
        .statusFont = FontChain::system(11, QFont::Normal),
        .rowHeight = 22,
        .iconSize = QSize(16, 16),
        .cornerRadius = 8,
        .sidebarMaterial = VisualEffectMaterial::sidebar,
        .showsFileIcons = true,
        .usesAlternatingRows = true,
    };
}

// Fixed colours on a light ground, so it asks for the light look; otherwise menus and dialogs
// could turn dark around it. Some values are repeated on purpose of matching: header and selected
// text equal the foreground, and the active tab equals the cursor. Change such pairs together.
ThemeRecord paper()
{
    return {
        .id = QStringLiteral("paper"),
        .name = QStringLiteral("Paper"),
        .background = rgb(0.973f, 0.961f, 0.933f),
        .foreground = rgb(0.165f, 0.157f, 0.149f),
        .selection = rgb(1, 0.957f, 0.69f),
        .cursor = rgb(0.722f, 0.361f, 0.22f),
        .selectedText = rgb(0.165f, 0.157f, 0.149f),
        .directory = rgb(0.29f, 0.42f, 0.227f),
        .executable = rgb(0.165f, 0.361f, 0.549f),
        .symlink = rgb(0.478f, 0.31f, 0.549f),
        .hiddenFile = rgb(0.69f, 0.667f, 0.627f),
        .header = rgb(0.165f, 0.157f, 0.149f),
        .headerBackground = rgb(0.929f, 0.91f, 0.875f),
        .border = rgb(0.847f, 0.824f, 0.773f),
        .statusBarBackground = rgb(0.929f, 0.91f, 0.875f),
        .statusBarForeground = rgb(0.349f, 0.337f, 0.314f),
        .activeTab = rgb(0.722f, 0.361f, 0.22f),
        .inactiveTab = rgb(0.69f, 0.667f, 0.627f),
        .alternateRow = rgb(0.945f, 0.929f, 0.898f),
        .font = FontChain::system(13, QFont::Normal),
        .headerFont = FontChain::system(11, QFont::DemiBold),
        .statusFont = FontChain::system(11, QFont::Normal),
        .rowHeight = 22,
        .iconSize = QSize(16, 16),
        .cornerRadius = 8,
        .vibrancyMaterial = VisualEffectMaterial::contentBackground,
        .sidebarMaterial = VisualEffectMaterial::sidebar,
        .showsFileIcons = true,
        .usesAlternatingRows = true,
        .preferredAppearance = Appearance::light,
    };
}

// One named font, then the system's fixed-pitch font. For ("SemiBold", 11, DemiBold) the chain
// tries JetBrains Mono SemiBold at 11 and falls back to the system font at 11 in DemiBold. The
// style applies to the named font and fallbackWeight to the system font, so the two should
// describe the same weight.
FontChain jetBrains(const char* style, double size, QFont::Weight fallbackWeight)
{
    return {.steps = {{jetBrainsMono, QLatin1String(style), size}},
            .family = FontChain::SystemFamily::monospaced,
            .size = size,
            .weight = fallbackWeight};
}

// Carries the same values as the BridgeTheme class, and the two have to be edited together. No
// alternate row colour is given and the icon size is empty, since the markers at the end stand in
// for icons.
ThemeRecord bridge()
{
    return {
        .id = QStringLiteral("bridge"),
        .name = QStringLiteral("Bridge"),
        .background = hex("11172B"),
        .foreground = hex("EEF1FA"),
        .selection = hex("1F3568"),
        .cursor = hex("5B8CFF"),
        .selectedText = hex("EEF1FA"),
        .directory = hex("5B8CFF"),
        .executable = hex("5FD39C"),
        .symlink = hex("8B7CFF"),
        .hiddenFile = hex("6B758F"),
        .header = hex("AAB3C8"),
        .headerBackground = hex("0F1424"),
        .border = hex("1F2942"),
        .statusBarBackground = hex("0D1326"),
        .statusBarForeground = hex("6B758F"),
        .activeTab = hex("5B8CFF"),
        .inactiveTab = hex("6B758F"),
        .functionKey = hex("5B8CFF"),
        .directoryMarkerColor = hex("FFB547"),
        .fileMarkerColor = hex("5B8CFF"),
        .font = jetBrains("Regular", 13, QFont::Normal),
        .headerFont = jetBrains("SemiBold", 11, QFont::DemiBold),
        .statusFont = jetBrains("Regular", 11, QFont::Normal),
        .functionKeyFont = jetBrains("Medium", 11, QFont::Medium),
        .rowHeight = 24,
        .iconSize = QSize(0, 0),
        .cornerRadius = 8,
        .directoryMarker = QStringLiteral("\u25BA"),
        .fileMarker = QStringLiteral("\u00B7"),
        .preferredAppearance = Appearance::dark,
    };
}

// A chain of fixed-pitch text-mode fonts ending at the desktop's fixed-pitch font.
FontChain dosChain(QList<ThemeFonts::FontStep> steps, double lastSize, bool doubles)
{
    // Each step carries its own size, while lastSize belongs to the system font at the end. In
    // nightjarCommander() the list font is thus tried at 14, then at 13, and ends at 12.
    return {.steps = std::move(steps),
            .family = FontChain::SystemFamily::monospaced,
            .size = lastSize,
            .doublesAtDosResolution = doubles};
}

// The blue-screen text mode both commander themes share; look brings their
// own colours, fonts, row height and frame.
ThemeRecord textMode(ThemeRecord look)
{
    // From here on the shared values overwrite whatever look brought for the same fields, so a
    // theme cannot set one of them in its own record. To let a theme differ, the field has to move
    // out of this function into both records.
    look.functionKey = QColor(Qt::white);
    look.functionKeyBarBackground = QColor(Qt::black);
    look.functionKeyLabelBackground = rgb(0, 0.67f, 0.67f);
    look.functionKeyLabelForeground = QColor(Qt::black);
    look.tableHeaderText = rgb(1, 1, 0.33f);
    look.tableHeaderBackground = rgb(0, 0, 0.67f);
    // Copies the whole chain, including its doubling flag, so look must arrive with its font
    // already set. A headerFont given by the theme itself would be lost here.
    look.headerFont = look.font;
    look.functionKeyFont = dosChain({{perfectDos, QString(), 12}}, 11, true);
    // Goes with the doubling flag that both themes set on their list font; if one of the two were
    // changed alone, rows and text would no longer grow together.
    look.rowHeightDoublesAtDosResolution = true;
    look.iconSize = QSize(0, 0);
    look.supportsRetroEffects = true;
    look.prefersColumnView = true;
    look.prefersCenteredPathHeader = true;
    look.showsCursorInfoLine = true;
    // The background is dark blue in both themes, so the dark palette is asked for the widgets
    // around the panes.
    look.preferredAppearance = Appearance::dark;
    return look;
}

// The brighter of the two: cursor and selected text are both full yellow, and the teal of the
// selection serves for the header and status bar too. Its font chain has four steps before the
// system font. The status font is built without doubling, unlike the list font.
ThemeRecord cobaltCommander()
{
    return textMode({
        .id = QStringLiteral("cobalt-commander"),
        .name = QStringLiteral("Cobalt Commander"),
        .background = rgb(0, 0, 0.67f),
        .foreground = rgb(0.67f, 1, 1),
        .selection = rgb(0, 0.67f, 0.67f),
        .cursor = rgb(1, 1, 0),
        .selectedText = rgb(1, 1, 0),
        .directory = rgb(1, 1, 1),
        .executable = rgb(0, 1, 0),
        .symlink = rgb(1, 0, 1),
        .hiddenFile = rgb(0.67f, 0.67f, 0.67f),
        .header = rgb(0, 0, 0),
        .headerBackground = rgb(0, 0.67f, 0.67f),
        .border = rgb(0.67f, 1, 1),
        .statusBarBackground = rgb(0, 0.67f, 0.67f),
        .statusBarForeground = rgb(0, 0, 0),
        .activeTab = rgb(1, 1, 0),
        .inactiveTab = rgb(0.67f, 0.67f, 0.67f),
        .font = dosChain({{perfectDos, QString(), 14},
                          {QStringLiteral("DOS/V re. JPN16"), QString(), 14},
                          {QStringLiteral("Px437 IBM VGA8"), QString(), 14},
                          {plexMono, QString(), 13}},
                         13, true),
        .statusFont = dosChain({{perfectDos, QString(), 14}, {plexMono, QString(), 13}}, 13, false),
        .rowHeight = 16,
        .paneFrameLineCount = 2,
    });
}

// Differs from Cobalt Commander in its grey text and header, taller rows and a single frame line.
// Selected text is black on the teal selection, while the cursor stays yellow. headerPathCentered
// is not among the fields textMode() writes, so the false given here survives beside the
// prefersCenteredPathHeader it sets.
ThemeRecord nightjarCommander()
{
    return textMode({
        .id = QStringLiteral("nightjar-commander"),
        .name = QStringLiteral("Nightjar Commander"),
        .background = rgb(0, 0, 0.67f),
        .foreground = rgb(0.67f, 0.67f, 0.67f),
        .selection = rgb(0, 0.67f, 0.67f),
        .cursor = rgb(1, 1, 0.33f),
        .selectedText = rgb(0, 0, 0),
        .directory = rgb(1, 1, 1),
        .executable = rgb(0, 1, 0),
        .symlink = rgb(1, 0, 1),
        .hiddenFile = rgb(0.5f, 0.5f, 0.5f),
        .header = QColor(Qt::black),
        .headerBackground = rgb(0.67f, 0.67f, 0.67f),
        .border = rgb(0.67f, 0.67f, 0.67f),
        .statusBarBackground = rgb(0, 0.5f, 0.5f),
        .statusBarForeground = QColor(Qt::white),
        .activeTab = QColor(Qt::white),
        .inactiveTab = rgb(0.5f, 0.5f, 0.5f),
        .font = dosChain({{perfectDos, QString(), 14}, {plexMono, QString(), 13}}, 12, true),
        .statusFont = dosChain({{perfectDos, QString(), 14}}, 12, false),
        .rowHeight = 18,
        .headerPathCentered = false,
        .paneFrameLineCount = 1,
    });
}

const QList<ThemeRecord>& records()
{
    // A local static is built once, on the first call, and C++ makes that safe between threads. A
    // table at file scope would instead be built at start-up, when string constants from other
    // source files might not exist yet. The order here is the order all() and ids() return.
    static const QList<ThemeRecord> table{modern(), paper(), bridge(), cobaltCommander(),
                                          nightjarCommander()};
    return table;
}

}  // namespace

namespace BuiltInThemes {

// Makes new objects on every call, so themes from two calls have to be compared by id and not by
// pointer.
QList<std::shared_ptr<const Theme>> all()
{
    QList<std::shared_ptr<const Theme>> themes;
    for (const ThemeRecord& record : records())
        themes.append(std::make_shared<const Theme>(record));
    return themes;
}

// Reads the ids straight from the records, so no Theme is built, and gives them in the same order
// as all().
QStringList ids()
{
    QStringList ids;
    for (const ThemeRecord& record : records())
        ids.append(record.id);
    return ids;
}

std::shared_ptr<const Theme> make(const QString& id)
{
    // The comparison is exact and minds case: "bridge" finds its theme, "Bridge" does not. If two
    // records had the same id, the earlier one would be returned.
    for (const ThemeRecord& record : records()) {
        if (record.id == id)
            return std::make_shared<const Theme>(record);
    }
    // An unknown or empty id gives null, so the caller has to check before using the result.
    return nullptr;
}

}  // namespace BuiltInThemes
