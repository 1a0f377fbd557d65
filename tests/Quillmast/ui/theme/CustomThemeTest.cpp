/*
 * Checks how a user theme record is made from a built-in theme and how its colours are read and
 * written as six-digit hex codes. basedOn() takes a snapshot: system colours, font size and row
 * height are fixed at the moment of the call, so tests set the application palette or the DOS
 * resolution flag first and copy afterwards. Both settings are shared by the whole process, which
 * is why the fixture restores them. The later tests need no fixture; they pin the rounding of
 * colour codes and the table that ties a property to its raw name and its record field.
 */
#include "Quillmast/ui/theme/CustomTheme.h"

#include "Quillmast/ui/theme/ApplicationPalette.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/CustomThemeFormat.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Themes are copied while the application shows the palette a test chooses.
class CustomThemeTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so a test that stops halfway leaves neither its palette
    // nor the DOS flag to the next one.
    ~CustomThemeTest() override
    {
        QGuiApplication::setPalette(m_saved);
        ThemeManager::setDosResolutionActive(false);
    }

    // Taken while the fixture is constructed, before the test body can set another palette.
    const QPalette m_saved = QGuiApplication::palette();
};

TEST_F(CustomThemeTest, ANewThemeHasAFreshCustomIdAndTheGivenName)
{
    // Both copies get the same name and the same base, so differing ids show that the id does not
    // follow from these inputs.
    const ThemeRecord first
        = CustomTheme::basedOn(QStringLiteral("Dusk"), *BuiltInThemes::make(BuiltInThemes::modernId));
    const ThemeRecord second
        = CustomTheme::basedOn(QStringLiteral("Dusk"), *BuiltInThemes::make(BuiltInThemes::modernId));
    // The prefix is followed by exactly eight lowercase hex digits, with nothing before or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^custom-[0-9a-f]{8}$")).match(first.id).hasMatch())
        << first.id.toStdString();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, QStringLiteral("Dusk"));
    EXPECT_TRUE(first.isCustom);
}

TEST_F(CustomThemeTest, CobaltCommanderGivesNoRetroFlagsNoIconsAndItsFontOfTheMoment)
{
    const std::shared_ptr<const Theme> cobalt = BuiltInThemes::make(QStringLiteral("cobalt-commander"));
    for (const bool dosResolution : {false, true}) {
        // Set before the copy is made, because the copy takes the font size in force at that
        // moment. In the second pass a copy that took the doubled size and also kept the doubling
        // would come out twice too large.
        ThemeManager::setDosResolutionActive(dosResolution);
        const Theme copy(CustomTheme::basedOn(QStringLiteral("Blue"), *cobalt));
        EXPECT_FALSE(copy.supportsRetroEffects());
        EXPECT_FALSE(copy.prefersColumnView());
        EXPECT_FALSE(copy.showsCursorInfoLine());
        EXPECT_EQ(copy.paneFrameLineCount(), 0);
        EXPECT_EQ(copy.directoryMarker(), std::nullopt);
        EXPECT_EQ(copy.preferredAppearance(), std::nullopt);
        EXPECT_EQ(copy.iconSize(), QSize(0, 0));
        // Both sides are read in the same mode, so the copy has to match what the base shows now,
        // not its size at normal resolution.
        EXPECT_EQ(ThemeFonts::size(copy.font()), ThemeFonts::size(cobalt->font())) << dosResolution;
        EXPECT_EQ(copy.record().font.family, cobalt->record().font.family);
        EXPECT_TRUE(copy.record().font.steps.isEmpty()) << "no family of the base is copied";
        EXPECT_EQ(ColorCodes::hexString(copy.backgroundColor()),
                  ColorCodes::hexString(cobalt->backgroundColor()));
        // Compared with the stored height, not with cobalt->rowHeight(), which doubles for retro
        // themes at DOS resolution. The copy keeps the plain height in both passes.
        EXPECT_EQ(copy.rowHeight(), cobalt->record().rowHeight);
    }
}

TEST_F(CustomThemeTest, ModernFreezesItsSystemColoursInTheLookOfTheMoment)
{
    const std::shared_ptr<const Theme> modern = BuiltInThemes::make(BuiltInThemes::modernId);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QPalette palette = ApplicationPalette::palette(appearance);
        // Must come before basedOn(), which turns palette-bound colours into fixed ones.
        QGuiApplication::setPalette(palette);
        const ThemeRecord copy = CustomTheme::basedOn(QStringLiteral("Frozen"), *modern);
        for (const CustomThemeColorProperty property : allCustomThemeColorProperties()) {
            // colorMember() gives a pointer to the record field. Resolving it against an explicit
            // palette keeps the expected value independent of what the application shows.
            const QColor now = (modern->record().*colorMember(property)).resolve(palette);
            EXPECT_EQ(CustomTheme::colorHex(copy, property), ColorCodes::hexString(now))
                << toRaw(property).toStdString();
        }
        // Stops the test here if there is no alternate row colour, since the next check
        // dereferences it.
        ASSERT_TRUE(copy.alternateRow);
        EXPECT_EQ(ColorCodes::hexString(copy.alternateRow->resolve()),
                  ColorCodes::hexString(palette.color(QPalette::AlternateBase)));

        // The other look does not change the copy.
        QGuiApplication::setPalette(ApplicationPalette::palette(
            appearance == Appearance::light ? Appearance::dark : Appearance::light));
        // The application now shows the opposite look, while the expected value is still resolved
        // with the palette of the copy. A colour that stayed bound to the system would differ.
        EXPECT_EQ(CustomTheme::colorHex(copy, CustomThemeColorProperty::background),
                  ColorCodes::hexString(modern->record().background.resolve(palette)));
    }
}

TEST_F(CustomThemeTest, AFontSizeOfTenGivesNinePointSmallTexts)
{
    // Leaves out alternateRowHex and turns alternating rows off, which is the case the last check
    // needs. If the text failed to decode, value() would throw and end the test.
    ThemeRecord base = CustomThemeFormat::decode(R"({"id":"custom-1","name":"b","backgroundHex":"000000",
        "foregroundHex":"000000","selectionHex":"000000","cursorHex":"000000","selectedTextHex":"000000",
        "directoryHex":"000000","executableHex":"000000","symlinkHex":"000000","hiddenFileHex":"000000",
        "headerHex":"000000","headerBackgroundHex":"000000","borderHex":"000000",
        "statusBarBackgroundHex":"000000","statusBarForegroundHex":"000000","activeTabHex":"000000",
        "inactiveTabHex":"000000","rowHeightValue":20,"usesAlternatingRowsValue":false,
        "cornerRadiusValue":0,"borderWidthValue":1,"showsFileIconsValue":false,"iconSizeValue":16,
        "fontSizeValue":10,"useMonospacedFont":false})")
                           .theme.value();
    const Theme copy(CustomTheme::basedOn(QStringLiteral("Small"), Theme(base)));
    // The list font keeps the 10 of the base, while header and status texts come out one smaller,
    // at 9.
    EXPECT_EQ(ThemeFonts::size(copy.font()), 10);
    EXPECT_EQ(ThemeFonts::size(copy.headerFont()), 9);
    EXPECT_EQ(ThemeFonts::size(copy.statusFont()), 9);
    EXPECT_EQ(copy.headerFont().weight(), QFont::DemiBold);
    EXPECT_EQ(copy.iconSize(), QSize(16, 16));
    EXPECT_FALSE(copy.alternateRowColor()) << "a base without alternate rows gives none";
}

TEST_F(CustomThemeTest, ColourCodesAreReadAndWrittenByProperty)
{
    ThemeRecord theme
        = CustomTheme::basedOn(QStringLiteral("Edit"), *BuiltInThemes::make(BuiltInThemes::modernId));
    // Hex pairs map to channels in red, green, blue order: 1F is 31, 35 is 53 and 68 is 104.
    CustomTheme::setColor(theme, QStringLiteral("1F3568"), CustomThemeColorProperty::directory);
    EXPECT_EQ(CustomTheme::colorHex(theme, CustomThemeColorProperty::directory), QStringLiteral("1F3568"));
    EXPECT_EQ(Theme(theme).directoryColor(), QColor(0x1F, 0x35, 0x68));
    // Codes of another form read back in the normal one.
    CustomTheme::setColor(theme, QStringLiteral(" #1f3568 "), CustomThemeColorProperty::symlink);
    EXPECT_EQ(CustomTheme::colorHex(theme, CustomThemeColorProperty::symlink), QStringLiteral("1F3568"));
    // An unreadable code does not leave the earlier colour in place; the property turns black.
    CustomTheme::setColor(theme, QStringLiteral("nonsense"), CustomThemeColorProperty::border);
    EXPECT_EQ(CustomTheme::colorHex(theme, CustomThemeColorProperty::border), QStringLiteral("000000"));
    // Every case edits its own colour and no other.
    for (const CustomThemeColorProperty property : allCustomThemeColorProperties())
        CustomTheme::setColor(theme, QStringLiteral("000000"), property);
    // With all properties black, one at a time is set to ABCDEF and all of them are read back. Two
    // properties sharing a field would show up as a second ABCDEF.
    for (const CustomThemeColorProperty property : allCustomThemeColorProperties()) {
        // A fresh copy for each property keeps the black starting point intact for the next round.
        ThemeRecord one = theme;
        CustomTheme::setColor(one, QStringLiteral("ABCDEF"), property);
        for (const CustomThemeColorProperty other : allCustomThemeColorProperties())
            EXPECT_EQ(CustomTheme::colorHex(one, other),
                      other == property ? QStringLiteral("ABCDEF") : QStringLiteral("000000"))
                << toRaw(property).toStdString() << " / " << toRaw(other).toStdString();
    }
}

TEST(ColourCodeEdges, ChannelsAreCutTowardsZeroAndOddColoursGiveBlack)
{
    // 0.67 * 255 is 170.85, which is cut to 170, or AA. Rounding to the nearest value would give
    // 171, or AB.
    EXPECT_EQ(ColorCodes::hexString(QColor::fromRgbF(0.67f, 1, 1)), QStringLiteral("AAFFFF"));
    // Out of range components make an extended colour, which can hold an infinity.
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ColorCodes::hexString(QColor::fromRgbF(infinity, 0, 0)), QStringLiteral("000000"));
    // One infinite channel blackens the whole colour: the red of 0.5 is valid by itself, yet it is
    // not kept.
    EXPECT_EQ(ColorCodes::hexString(QColor::fromRgbF(0.5f, -infinity, 0)), QStringLiteral("000000"));
    // A default QColor is invalid and has no channels to convert; it gives black as well.
    EXPECT_EQ(ColorCodes::hexString(QColor()), QStringLiteral("000000"));
}

// One expected row: a property, its raw name and the record field it must edit.
struct PropertyRow
{
    CustomThemeColorProperty property;
    const char* raw;
    // A pointer to member can be compared directly with the result of colorMember(), so the test
    // checks which field is meant and not just its colour.
    ThemeColor ThemeRecord::*member;
};

using P = CustomThemeColorProperty;

// The order of the rows is part of the expectation, since row i is compared with entry i of
// allCustomThemeColorProperties(). A new property needs its row at the same position.
const PropertyRow propertyTable[] = {
    {P::background, "Background", &ThemeRecord::background},
    {P::foreground, "Text", &ThemeRecord::foreground},
    {P::selection, "Selection", &ThemeRecord::selection},
    {P::cursor, "Cursor", &ThemeRecord::cursor},
    {P::selectedText, "Selected Text", &ThemeRecord::selectedText},
    {P::directory, "Directories", &ThemeRecord::directory},
    {P::executable, "Executables", &ThemeRecord::executable},
    {P::symlink, "Symlinks", &ThemeRecord::symlink},
    {P::hiddenFile, "Hidden Files", &ThemeRecord::hiddenFile},
    {P::header, "Header Text", &ThemeRecord::header},
    {P::headerBackground, "Header Background", &ThemeRecord::headerBackground},
    {P::border, "Borders", &ThemeRecord::border},
    {P::statusBarBackground, "Status Bar Background", &ThemeRecord::statusBarBackground},
    {P::statusBarForeground, "Status Bar Text", &ThemeRecord::statusBarForeground},
    {P::activeTab, "Active Tab", &ThemeRecord::activeTab},
    {P::inactiveTab, "Inactive Tab", &ThemeRecord::inactiveTab},
};

TEST(CustomThemeColorProperty, CasesComeInTheEditorsOrderWithTheirNamesAndFields)
{
    const QList<CustomThemeColorProperty> all = allCustomThemeColorProperties();
    // Must stop the test on a mismatch, because the loop is bounded by the list and would read
    // past the table if the list were longer.
    ASSERT_EQ(all.size(), qsizetype(std::size(propertyTable)));
    for (qsizetype i = 0; i < all.size(); ++i) {
        const PropertyRow& row = propertyTable[i];
        EXPECT_EQ(all.at(i), row.property) << row.raw;
        // The raw name is checked in both directions, so a name that is written out also finds its
        // way back to the same property.
        EXPECT_EQ(toRaw(row.property), QLatin1String(row.raw));
        EXPECT_EQ(customThemeColorPropertyFromRaw(QLatin1String(row.raw)), row.property);
        EXPECT_EQ(colorMember(row.property), row.member) << row.raw;
    }
}

TEST(CustomThemeColorProperty, OnlyAnExactRawValueNamesACase)
{
    // Covers wrong case, a leading space and the empty string. "Foreground" and "Directory"
    // resemble the enumerators, but the raw names are "Text" and "Directories".
    for (const char* raw : {"background", "BACKGROUND", " Background", "Foreground", "Directory", ""})
        EXPECT_EQ(customThemeColorPropertyFromRaw(QLatin1String(raw)), std::nullopt) << raw;
}

}  // namespace
