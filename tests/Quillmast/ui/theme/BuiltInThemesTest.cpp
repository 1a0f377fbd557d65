/*
 * Checks the themes that BuiltInThemes hands out by id, mostly through tables: a case struct holds
 * the answers expected of one theme, and a parameterised test fetches that theme with
 * BuiltInThemes::make and compares its getters or its record. Modern's colours are tested apart,
 * against the running application's palette. Row heights and some text sizes also depend on a
 * static switch in ThemeManager, so the fixtures that rely on it turn it off after a test. The
 * last tests cover the font lookup and the values a Theme works out when its record leaves fields
 * unset.
 */
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {

// fromRgbF takes floats in Qt 6, so the double literals of the tables are narrowed here, in one
// place.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// The colours compare at 8 bits a channel: the themes' components are given
// to three decimals, which is all a screen shows of them.
::testing::AssertionResult sameColor(const QColor& actual, const QColor& expected)
{
    // QColor's own == compares 16 bits a channel and would be too strict: 0.67 is stored as 43908,
    // while an 8-bit 171 is stored as 171 * 257 = 43947, yet both read 171 through rgba(). Alpha
    // is part of the compared value.
    if (actual.rgba() == expected.rgba())
        return ::testing::AssertionSuccess();
    // The names are written with their alpha, so that two colours differing in nothing else don't
    // print alike in the failure message.
    return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// Order matters here: the lists are compared whole, so moving a theme within all() fails the test
// as surely as dropping one.
TEST(BuiltInThemes, ListInMenuOrderAndAreFoundById)
{
    const QStringList expectedIds{"modern", "paper", "bridge", "cobalt-commander", "nightjar-commander"};
    const QStringList expectedNames{"Modern", "Paper", "Bridge", "Cobalt Commander", "Nightjar Commander"};
    QStringList ids;
    QStringList names;
    for (const std::shared_ptr<const Theme>& theme : BuiltInThemes::all()) {
        ids.append(theme->id());
        names.append(theme->name());
    }
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(BuiltInThemes::ids(), expectedIds);
    for (const QString& id : expectedIds)
        EXPECT_EQ(BuiltInThemes::make(id)->id(), id);
    // An id that isn't built in gives a null pointer, not a substitute theme. The id has the form
    // that the custom theme tests use.
    EXPECT_EQ(BuiltInThemes::make(QStringLiteral("custom-0000abcd")), nullptr);
    EXPECT_EQ(BuiltInThemes::make(QStringLiteral("Modern")), nullptr) << "ids compare exactly";
}

// What one theme must answer at normal resolution. The cases fill the fields by position, so a
// field added or moved here must be added or moved in every case below.
struct FixedThemeCase
{
    // Serves twice: as the argument to BuiltInThemes::make and, without its hyphens, as the end of
    // the test's name.
    const char* id;
    QColor background;
    QColor cursor;
    QColor headerBackground;
    QColor statusBackground;
    QColor statusForeground;
    QColor functionKeyLabelForeground;
    // Absent means that the theme must answer nullopt; it isn't a field left unchecked.
    std::optional<QColor> functionKeyBarBackground;
    // Also decides usesAlternatingRows: a theme must give a colour exactly when it says that its
    // rows alternate.
    std::optional<QColor> alternateRow;
    double rowHeight;
    double cornerRadius;
    // An empty size also means that the theme shows no file icons. QSize(0, 0) counts as empty,
    // QSize(16, 16) doesn't.
    QSize iconSize;
    // Stands for four answers that go together in these themes: retro effects, column view,
    // centred path preference and cursor info line.
    bool retro;
    int frameLines;
    // Kept apart from retro because the two differ: nightjar-commander is retro but its header
    // path isn't centred.
    bool pathCentered;
    std::optional<Appearance> appearance;
    VisualEffectMaterial vibrancy;
    VisualEffectMaterial sidebar;
};

// The expected row heights hold only while the DOS resolution switch is off.
class FixedTheme : public ::testing::TestWithParam<FixedThemeCase>
{
protected:
    // The switch is static and so outlives the test. GoogleTest runs TearDown even after a failed
    // ASSERT has left the test body.
    void TearDown() override { ThemeManager::setDosResolutionActive(false); }
};

TEST_P(FixedTheme, AnswersItsOwnValuesAndDefaults)
{
    const FixedThemeCase& c = GetParam();
    const std::shared_ptr<const Theme> theme = BuiltInThemes::make(QString::fromUtf8(c.id));
    // ASSERT, not EXPECT, because the lines below dereference the pointer.
    ASSERT_TRUE(theme);
    EXPECT_TRUE(sameColor(theme->backgroundColor(), c.background));
    EXPECT_TRUE(sameColor(theme->cursorColor(), c.cursor));
    EXPECT_TRUE(sameColor(theme->headerBackgroundColor(), c.headerBackground));
    EXPECT_TRUE(sameColor(theme->statusBarBackground(), c.statusBackground));
    EXPECT_TRUE(sameColor(theme->statusBarForeground(), c.statusForeground));
    EXPECT_TRUE(sameColor(theme->functionKeyLabelForeground(), c.functionKeyLabelForeground));
    // Presence is compared first and the colours only if both exist. A theme that wrongly has or
    // lacks the colour thus fails here, without an empty optional being dereferenced.
    EXPECT_EQ(theme->functionKeyBarBackground().has_value(), c.functionKeyBarBackground.has_value());
    if (c.functionKeyBarBackground && theme->functionKeyBarBackground())
        EXPECT_TRUE(sameColor(*theme->functionKeyBarBackground(), *c.functionKeyBarBackground));
    EXPECT_EQ(theme->alternateRowColor().has_value(), c.alternateRow.has_value());
    if (c.alternateRow && theme->alternateRowColor())
        EXPECT_TRUE(sameColor(*theme->alternateRowColor(), *c.alternateRow));
    EXPECT_EQ(theme->usesAlternatingRows(), c.alternateRow.has_value());
    EXPECT_EQ(theme->rowHeight(), c.rowHeight);
    EXPECT_EQ(theme->cornerRadius(), c.cornerRadius);
    // Not a field of the case, as the four themes share the same width.
    EXPECT_EQ(theme->borderWidth(), 1);
    EXPECT_EQ(theme->iconSize(), c.iconSize);
    EXPECT_EQ(theme->showsFileIcons(), !c.iconSize.isEmpty());
    EXPECT_EQ(theme->supportsRetroEffects(), c.retro);
    EXPECT_EQ(theme->prefersColumnView(), c.retro);
    EXPECT_EQ(theme->prefersCenteredPathHeader(), c.retro);
    EXPECT_EQ(theme->showsCursorInfoLine(), c.retro);
    EXPECT_EQ(theme->paneFrameLineCount(), c.frameLines);
    EXPECT_EQ(theme->headerPathCentered(), c.pathCentered);
    EXPECT_EQ(theme->preferredAppearance(), c.appearance);
    EXPECT_EQ(theme->vibrancyMaterial(), c.vibrancy);
    EXPECT_EQ(theme->vibrancyBlendingMode(), VisualEffectBlendingMode::behindWindow);
    EXPECT_EQ(theme->sidebarMaterial(), c.sidebar);
    // Bridge alone has a marker colour of its own; the other three must repeat their directory
    // colour.
    EXPECT_TRUE(sameColor(theme->directoryMarkerColor(),
                          theme->id() == QStringLiteral("bridge")
                              ? ColorCodes::colorFromHex(QStringLiteral("FFB547"))
                              : theme->directoryColor()));
}

// Shared by both colour tables. A component of 0.67 comes to 171 at 8 bits, so cyan is 00ABAB and
// blue 0000AB.
const QColor cyan = rgb(0, 0.67, 0.67);
const QColor blue = rgb(0, 0, 0.67);

// Modern is left out: its alternate row colour is whatever the palette holds when the test runs,
// which no table can state.
INSTANTIATE_TEST_SUITE_P(
    Themes, FixedTheme,
    ::testing::Values(
        FixedThemeCase{"paper", rgb(0.973, 0.961, 0.933), rgb(0.722, 0.361, 0.22), rgb(0.929, 0.91, 0.875),
                       rgb(0.929, 0.91, 0.875), rgb(0.349, 0.337, 0.314), rgb(0.349, 0.337, 0.314),
                       std::nullopt, rgb(0.945, 0.929, 0.898), 22, 8, QSize(16, 16), false, 0, true,
                       Appearance::light, VisualEffectMaterial::contentBackground,
                       VisualEffectMaterial::sidebar},
        FixedThemeCase{"bridge", QColor(0x11, 0x17, 0x2B), QColor(0x5B, 0x8C, 0xFF), QColor(0x0F, 0x14, 0x24),
                       QColor(0x0D, 0x13, 0x26), QColor(0x6B, 0x75, 0x8F), QColor(0x6B, 0x75, 0x8F),
                       std::nullopt, std::nullopt, 24, 8, QSize(0, 0), false, 0, true, Appearance::dark,
                       VisualEffectMaterial::windowBackground, VisualEffectMaterial::windowBackground},
        FixedThemeCase{"cobalt-commander", blue, rgb(1, 1, 0), cyan, cyan, QColor(Qt::black),
                       QColor(Qt::black), QColor(Qt::black), std::nullopt, 16, 0, QSize(0, 0), true, 2, true,
                       Appearance::dark, VisualEffectMaterial::windowBackground,
                       VisualEffectMaterial::windowBackground},
        FixedThemeCase{"nightjar-commander", blue, rgb(1, 1, 0.33), rgb(0.67, 0.67, 0.67), rgb(0, 0.5, 0.5),
                       QColor(Qt::white), QColor(Qt::black), QColor(Qt::black), std::nullopt, 18, 0,
                       QSize(0, 0), true, 1, false, Appearance::dark, VisualEffectMaterial::windowBackground,
                       VisualEffectMaterial::windowBackground}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique within the suite. "cobalt-commander" becomes "cobaltcommander".
        std::string name = info.param.id;
        std::erase(name, '-');
        return name;
    });

// Both colours here would be 6B758F if bridge fell back on the defaults, since its status text and
// its hidden files have that colour.
TEST(BridgeTheme, KeyNumbersAndMarkersHaveTheirOwnColours)
{
    const std::shared_ptr<const Theme> bridge = BuiltInThemes::make(QStringLiteral("bridge"));
    EXPECT_TRUE(sameColor(bridge->functionKeyColor(), QColor(0x5B, 0x8C, 0xFF)));
    EXPECT_TRUE(sameColor(bridge->fileMarkerColor(), QColor(0x5B, 0x8C, 0xFF)));
    // U+25BA is a right-pointing triangle, U+00B7 a middle dot.
    EXPECT_EQ(bridge->directoryMarker(), QString(QChar(0x25BA)));
    EXPECT_EQ(bridge->fileMarker(), QString(QChar(0x00B7)));
}

// Modern leaves the light or dark look to the system, so its preferred appearance must be absent
// rather than a fixed value.
TEST(ModernTheme, FollowsThePaletteAndAsksForNoLook)
{
    const std::shared_ptr<const Theme> modern = BuiltInThemes::make(QStringLiteral("modern"));
    EXPECT_EQ(modern->preferredAppearance(), std::nullopt);
    // Compared exactly, without sameColor: both sides come from the palette, so no rounded
    // decimals are involved. The palette is read at test time, which lets the test pass under a
    // light or a dark desktop.
    EXPECT_EQ(modern->alternateRowColor(), QGuiApplication::palette().color(QPalette::AlternateBase));
    EXPECT_EQ(modern->functionKeyBarBackground(), std::nullopt);
    EXPECT_EQ(modern->directoryMarker(), std::nullopt);
    // Checked against another getter instead of a number, because the status text colour isn't
    // fixed either.
    EXPECT_TRUE(sameColor(modern->functionKeyColor(), modern->statusBarForeground()));
    EXPECT_EQ(ThemeFonts::size(modern->functionKeyFont()), 11);
}

// Every colour of a theme whose colours are fixed, in the order of the
// record: the sixteen every theme declares, then those with defaults.
struct ColourCase
{
    const char* id;
    // The position is the only link between a colour and its getter: the order must match the
    // properties array in the test. A colour left off the end would be a default QColor, which
    // sameColor reads as opaque black.
    std::array<QColor, 16> colours;
    QColor functionKey;
    // For these three, nullopt is itself the expected answer.
    std::optional<QColor> functionKeyLabelBackground;
    std::optional<QColor> tableHeaderText;
    std::optional<QColor> tableHeaderBackground;
    // Written out even where it repeats the directory colour, so the table also catches a wrong
    // default.
    QColor directoryMarker;
    QColor fileMarker;
};

// A fixture of its own because the parameter type is part of the base class. It needs no TearDown,
// as its test changes no shared state.
class FixedThemeColours : public ::testing::TestWithParam<ColourCase>
{
};

::testing::AssertionResult sameOptionalColor(const std::optional<QColor>& actual,
                                             const std::optional<QColor>& expected)
{
    // One present and one absent is a failure of its own, reported in words since there is no
    // second colour to print.
    if (actual.has_value() != expected.has_value())
        return ::testing::AssertionFailure()
            << (actual ? "present" : "absent") << " is not " << (expected ? "present" : "absent");
    // Both have a value or neither does by now, so testing actual is enough before dereferencing
    // the two.
    return actual ? sameColor(*actual, *expected) : ::testing::AssertionSuccess();
}

// Covers colours that FixedTheme doesn't, and repeats some that it does; a changed colour may have
// to be updated in both tables.
TEST_P(FixedThemeColours, KeepEveryColourOfTheirRecord)
{
    const ColourCase& c = GetParam();
    const std::shared_ptr<const Theme> theme = BuiltInThemes::make(QString::fromUtf8(c.id));
    ASSERT_TRUE(theme);
    // Pointers to Theme's getters, which lets one loop check them all. Only getters that return a
    // plain QColor fit this array; those that return an optional are compared one by one after the
    // loop.
    const std::array<QColor (Theme::*)() const, 16> properties{
        &Theme::backgroundColor,     &Theme::foregroundColor,       &Theme::selectionColor,
        &Theme::cursorColor,         &Theme::selectedTextColor,     &Theme::directoryColor,
        &Theme::executableColor,     &Theme::symlinkColor,          &Theme::hiddenFileColor,
        &Theme::headerColor,         &Theme::headerBackgroundColor, &Theme::borderColor,
        &Theme::statusBarBackground, &Theme::statusBarForeground,   &Theme::activeTabColor,
        &Theme::inactiveTabColor};
    // The shared_ptr is dereferenced first because it has no ->* operator. On failure the message
    // gives the index, counted from 0: colour 9 is headerColor.
    for (size_t index = 0; index < properties.size(); ++index)
        EXPECT_TRUE(sameColor(((*theme).*properties[index])(), c.colours[index])) << "colour " << index;
    EXPECT_TRUE(sameColor(theme->functionKeyColor(), c.functionKey));
    EXPECT_TRUE(sameOptionalColor(theme->functionKeyLabelBackground(), c.functionKeyLabelBackground));
    EXPECT_TRUE(sameOptionalColor(theme->tableHeaderTextColor(), c.tableHeaderText));
    EXPECT_TRUE(sameOptionalColor(theme->tableHeaderBackground(), c.tableHeaderBackground));
    EXPECT_TRUE(sameColor(theme->directoryMarkerColor(), c.directoryMarker));
    EXPECT_TRUE(sameColor(theme->fileMarkerColor(), c.fileMarker));
}

// Takes six digits without a leading #. Since this goes through ColorCodes, the bridge case of
// FixedTheme, which builds the same background from plain bytes, also serves as a check that
// doesn't depend on that parser.
QColor hex(const char* code)
{
    return ColorCodes::colorFromHex(QString::fromLatin1(code));
}

const QColor grey67 = rgb(0.67, 0.67, 0.67);
const QColor grey50 = rgb(0.5, 0.5, 0.5);
const QColor white(Qt::white);
const QColor black(Qt::black);
const QColor paleYellow = rgb(1, 1, 0.33);

// The last two colours of a case show which themes use the defaults. Paper's markers repeat its
// directory colour (0.29, 0.42, 0.227) and its hidden file colour (0.69, 0.667, 0.627), while
// bridge sets FFB547 and 5B8CFF instead.
INSTANTIATE_TEST_SUITE_P(
    Themes, FixedThemeColours,
    ::testing::Values(
        ColourCase{"paper",
                   {rgb(0.973, 0.961, 0.933), rgb(0.165, 0.157, 0.149), rgb(1, 0.957, 0.69),
                    rgb(0.722, 0.361, 0.22), rgb(0.165, 0.157, 0.149), rgb(0.29, 0.42, 0.227),
                    rgb(0.165, 0.361, 0.549), rgb(0.478, 0.31, 0.549), rgb(0.69, 0.667, 0.627),
                    rgb(0.165, 0.157, 0.149), rgb(0.929, 0.91, 0.875), rgb(0.847, 0.824, 0.773),
                    rgb(0.929, 0.91, 0.875), rgb(0.349, 0.337, 0.314), rgb(0.722, 0.361, 0.22),
                    rgb(0.69, 0.667, 0.627)},
                   rgb(0.349, 0.337, 0.314),
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   rgb(0.29, 0.42, 0.227),
                   rgb(0.69, 0.667, 0.627)},
        ColourCase{"bridge",
                   {hex("11172B"), hex("EEF1FA"), hex("1F3568"), hex("5B8CFF"), hex("EEF1FA"), hex("5B8CFF"),
                    hex("5FD39C"), hex("8B7CFF"), hex("6B758F"), hex("AAB3C8"), hex("0F1424"), hex("1F2942"),
                    hex("0D1326"), hex("6B758F"), hex("5B8CFF"), hex("6B758F")},
                   hex("5B8CFF"),
                   std::nullopt,
                   std::nullopt,
                   std::nullopt,
                   hex("FFB547"),
                   hex("5B8CFF")},
        ColourCase{"cobalt-commander",
                   {blue, rgb(0.67, 1, 1), cyan, rgb(1, 1, 0), rgb(1, 1, 0), white, rgb(0, 1, 0),
                    rgb(1, 0, 1), grey67, black, cyan, rgb(0.67, 1, 1), cyan, black, rgb(1, 1, 0), grey67},
                   white,
                   cyan,
                   paleYellow,
                   blue,
                   white,
                   grey67},
        ColourCase{"nightjar-commander",
                   {blue, grey67, cyan, paleYellow, black, white, rgb(0, 1, 0), rgb(1, 0, 1), grey50, black,
                    grey67, grey67, rgb(0, 0.5, 0.5), white, white, grey50},
                   white,
                   cyan,
                   paleYellow,
                   blue,
                   white,
                   grey50}),
    [](const auto& info) {
        std::string name = info.param.id;
        std::erase(name, '-');
        return name;
    });

// The expected font chains of one theme: the families to try, in order, then the system font that
// ends the chain.
struct FontCase
{
    const char* id;
    // An empty list means that the chain goes straight to the system font.
    QStringList mainFamilies;
    // The size stored on the chain itself, not on one of its steps, which carry their own.
    double mainLastSize;
    QStringList statusFamilies;
    double statusLastSize;
    // Applies to the main and the status chain alike.
    bool monospaced;
};

class BuiltInFontChains : public ::testing::TestWithParam<FontCase>
{
};

// Keeps the order but drops each step's style and size, so those are not covered by the comparison
// below.
QStringList familiesOf(const FontChain& chain)
{
    QStringList families;
    for (const ThemeFonts::FontStep& step : chain.steps)
        families.append(step.family);
    return families;
}

// Looks at the record instead of the resulting QFont, so the outcome doesn't depend on which fonts
// the machine has installed.
TEST_P(BuiltInFontChains, TryTheirFamiliesInOrder)
{
    const FontCase& c = GetParam();
    // The record is held by value, as the theme returned by make may be gone at the end of this
    // statement.
    const ThemeRecord record = BuiltInThemes::make(QString::fromUtf8(c.id))->record();
    EXPECT_EQ(familiesOf(record.font), c.mainFamilies);
    EXPECT_EQ(record.font.size, c.mainLastSize);
    EXPECT_EQ(familiesOf(record.statusFont), c.statusFamilies);
    EXPECT_EQ(record.statusFont.size, c.statusLastSize);
    const auto family
        = c.monospaced ? FontChain::SystemFamily::monospaced : FontChain::SystemFamily::proportional;
    EXPECT_EQ(record.font.family, family);
    EXPECT_EQ(record.statusFont.family, family);
    // Only the main font of a retro theme is marked to double, and no status font is.
    // RetroResolution below checks the effect of these flags.
    EXPECT_EQ(record.font.doublesAtDosResolution, record.supportsRetroEffects);
    EXPECT_FALSE(record.statusFont.doublesAtDosResolution);
}

const QString dos = QStringLiteral("Perfect DOS VGA 437");
const QString plex = QStringLiteral("IBM Plex Mono");
const QString jetBrains = QStringLiteral("JetBrains Mono");

// The two chains of a theme needn't match: cobalt-commander tries four families for its main font
// but only two for its status line.
INSTANTIATE_TEST_SUITE_P(Themes, BuiltInFontChains,
                         ::testing::Values(FontCase{"modern", {}, 13, {}, 11, false},
                                           FontCase{"paper", {}, 13, {}, 11, false},
                                           FontCase{"bridge", {jetBrains}, 13, {jetBrains}, 11, true},
                                           FontCase{"cobalt-commander",
                                                    {dos, QStringLiteral("DOS/V re. JPN16"),
                                                     QStringLiteral("Px437 IBM VGA8"), plex},
                                                    13,
                                                    {dos, plex},
                                                    13,
                                                    true},
                                           FontCase{"nightjar-commander", {dos, plex}, 12, {dos}, 12, true}),
                         [](const auto& info) {
                             std::string name = info.param.id;
                             std::erase(name, '-');
                             return name;
                         });

// Both numbers are those of normal resolution; the test does the doubling.
struct DosCase
{
    const char* id;
    double rowHeight;
    // The main font size expected when the chain ends at the system font, equal to mainLastSize of
    // the same theme above.
    double fallbackFontSize;
};

// Here the test itself turns the switch on. Left on, it would make later tests in the same process
// see rows of 32 instead of 16.
class RetroResolution : public ::testing::TestWithParam<DosCase>
{
protected:
    void TearDown() override { ThemeManager::setDosResolutionActive(false); }
};

TEST_P(RetroResolution, DoublesRowsAndTextButNotTheStatusLine)
{
    const std::shared_ptr<const Theme> theme = BuiltInThemes::make(QString::fromUtf8(GetParam().id));
    // Sizes are measured before the switch, not listed in the case, because they can depend on the
    // font that was found. The checks below then hold on any machine.
    const double font = ThemeFonts::size(theme->font());
    const double header = ThemeFonts::size(theme->headerFont());
    const double status = ThemeFonts::size(theme->statusFont());
    const double keys = ThemeFonts::size(theme->functionKeyFont());
    EXPECT_EQ(theme->rowHeight(), GetParam().rowHeight);

    // The theme isn't fetched again: an existing object must answer with the new sizes as soon as
    // the switch changes, for example 36 instead of 18 for a nightjar-commander row.
    ThemeManager::setDosResolutionActive(true);
    EXPECT_EQ(theme->rowHeight(), 2 * GetParam().rowHeight);
    EXPECT_EQ(ThemeFonts::size(theme->font()), 2 * font);
    EXPECT_EQ(ThemeFonts::size(theme->headerFont()), 2 * header);
    EXPECT_EQ(ThemeFonts::size(theme->functionKeyFont()), 2 * keys);
    EXPECT_EQ(ThemeFonts::size(theme->statusFont()), status);

    const QStringList families = QFontDatabase::families();
    // With neither family present the sizes are expected to be known in full: 2 * 13 = 26 for
    // cobalt-commander, 2 * 12 = 24 for nightjar-commander, and 2 * 11 = 22 for the function keys
    // of both.
    if (!families.contains(QStringLiteral("Perfect DOS VGA 437"))
        && !families.contains(QStringLiteral("IBM Plex Mono"))) {
        EXPECT_EQ(ThemeFonts::size(theme->font()), 2 * GetParam().fallbackFontSize)
            << "the fixed-pitch system font ends the chain";
        EXPECT_EQ(ThemeFonts::size(theme->functionKeyFont()), 22);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, RetroResolution,
                         ::testing::Values(DosCase{"cobalt-commander", 16, 13},
                                           DosCase{"nightjar-commander", 18, 12}),
                         [](const auto& info) {
                             std::string name = info.param.id;
                             std::erase(name, '-');
                             return name;
                         });

TEST(FontChain, TakesTheFirstInstalledFamilyElseTheFallback)
{
    const QFont fallback = ThemeFonts::monospacedSystemFont(13, QFont::Normal);
    // A step is a family, a style and a size. The 14 of the step that finds nothing must not leak
    // into the result, which has to equal the fallback at 13.
    const QFont missing
        = ThemeFonts::firstInstalled({{QStringLiteral("No Such Font 437"), QString(), 14}}, fallback);
    EXPECT_EQ(missing, fallback);

    const QStringList families = QFontDatabase::families();
    // Guards the calls to first() below, which need a list that isn't empty.
    ASSERT_FALSE(families.isEmpty());
    // Uses whatever family the machine lists first, so no particular font has to be installed. The
    // sizes differ on purpose of telling the steps apart: 15 proves that the second one was taken.
    const QFont found = ThemeFonts::firstInstalled(
        {{QStringLiteral("No Such Font 437"), QString(), 14}, {families.first(), QString(), 15}}, fallback);
    EXPECT_EQ(found.family(), families.first());
    EXPECT_EQ(ThemeFonts::size(found), 15);
    const QFont noStyle
        = ThemeFonts::firstInstalled({{families.first(), QStringLiteral("No Such Style"), 15}}, fallback);
    EXPECT_EQ(noStyle, fallback) << "a family without the asked style is skipped";
}

// A theme that declares only what every theme must.
ThemeRecord plainRecord()
{
    // Designated initialisers must keep the order in which ThemeRecord declares its members. The
    // members not named here take their defaults, and those are what ThemeDefaults examines.
    return {
        .id = QStringLiteral("plain"),
        .name = QStringLiteral("Plain"),
        .background = QColor(Qt::white),
        .foreground = QColor(Qt::black),
        .selection = QColor(Qt::gray),
        .cursor = QColor(Qt::blue),
        .selectedText = QColor(Qt::white),
        .directory = QColor(Qt::darkBlue),
        .executable = QColor(Qt::darkGreen),
        .symlink = QColor(Qt::magenta),
        .hiddenFile = QColor(Qt::lightGray),
        .header = QColor(Qt::black),
        .headerBackground = QColor(Qt::white),
        .border = QColor(Qt::gray),
        .statusBarBackground = QColor(Qt::white),
        .statusBarForeground = QColor(Qt::darkRed),
        .activeTab = QColor(Qt::blue),
        .inactiveTab = QColor(Qt::gray),
        .alternateRow = std::nullopt,
        .font = FontChain::system(13, QFont::Normal),
        .headerFont = FontChain::system(13, QFont::Normal),
        .statusFont = FontChain::system(13, QFont::Normal),
        .rowHeight = 20,
        .iconSize = QSize(16, 16),
        .cornerRadius = 4,
        .borderWidth = 1,
        .vibrancyMaterial = VisualEffectMaterial::windowBackground,
        .vibrancyBlendingMode = VisualEffectBlendingMode::behindWindow,
        .sidebarMaterial = VisualEffectMaterial::sidebar,
        .showsFileIcons = true,
        .usesAlternatingRows = false,
    };
}

// The record uses dark red, dark blue and light grey once each, so a derived colour shows plainly
// which field it came from.
TEST(ThemeDefaults, FollowTheThemesOwnColours)
{
    const Theme theme(plainRecord());
    EXPECT_FALSE(theme.supportsRetroEffects());
    EXPECT_FALSE(theme.prefersColumnView());
    EXPECT_FALSE(theme.prefersCenteredPathHeader());
    EXPECT_FALSE(theme.showsCursorInfoLine());
    // True although prefersCenteredPathHeader is false: the two answers are independent.
    EXPECT_TRUE(theme.headerPathCentered());
    EXPECT_EQ(theme.paneFrameLineCount(), 0);
    EXPECT_EQ(theme.preferredAppearance(), std::nullopt);
    EXPECT_EQ(theme.functionKeyBarBackground(), std::nullopt);
    EXPECT_EQ(theme.functionKeyLabelBackground(), std::nullopt);
    EXPECT_EQ(theme.tableHeaderTextColor(), std::nullopt);
    EXPECT_EQ(theme.tableHeaderBackground(), std::nullopt);
    EXPECT_EQ(theme.directoryMarker(), std::nullopt);
    EXPECT_EQ(theme.fileMarker(), std::nullopt);
    // Function keys, both number and label, follow the status bar text; the directory marker
    // follows directories and the file marker follows hidden files.
    EXPECT_EQ(theme.functionKeyColor(), QColor(Qt::darkRed));
    EXPECT_EQ(theme.functionKeyLabelForeground(), QColor(Qt::darkRed));
    EXPECT_EQ(theme.directoryMarkerColor(), QColor(Qt::darkBlue));
    EXPECT_EQ(theme.fileMarkerColor(), QColor(Qt::lightGray));
    // The record's three fonts have size 13, so this 11 isn't taken from any of them.
    EXPECT_EQ(ThemeFonts::size(theme.functionKeyFont()), 11);
}

}  // namespace
