/*
 * Checks the colours of a theme: reading them from hex codes, moving one away from its background
 * until it can be read, and picking the one for a file name. The code and contrast functions are
 * called directly, while the name colour is asked of a manager with its initial theme. The last
 * test counts when that manager signals a change.
 */
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/ColorCodes.h"
#include "Quillmast/ui/theme/ThemeManager.h"
#include "TessalCore/core/FileItem.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace themeTest {

namespace {

struct HexCase
{
    const char* code;
    QColor expected;
};

class ColorFromHex : public ::testing::TestWithParam<HexCase>
{
};

TEST_P(ColorFromHex, ReadsSixDigitsAndNeverFails)
{
    const QColor color = ColorCodes::colorFromHex(QString::fromUtf8(GetParam().code));
    EXPECT_EQ(color, GetParam().expected) << GetParam().code << " gave " << color.name().toStdString();
}

// A leading #, small letters and spaces around the code are accepted, and a wrong length gives
// black. In the last case reading stops at the G: the digits before it make the number 0x12, which
// falls into the lowest byte, so only blue is set.
INSTANTIATE_TEST_SUITE_P(Codes, ColorFromHex,
                         ::testing::Values(HexCase{"1F3568", QColor(0x1F, 0x35, 0x68)},
                                           HexCase{"#1f3568", QColor(0x1F, 0x35, 0x68)},
                                           HexCase{"  1F3568 ", QColor(0x1F, 0x35, 0x68)},
                                           HexCase{"1F356", QColor(0, 0, 0)}, HexCase{"", QColor(0, 0, 0)},
                                           HexCase{"GHIJKL", QColor(0, 0, 0)},
                                           HexCase{"12G456", QColor(0, 0, 0x12)}));

TEST(ReadableColor, KeepsEnoughContrastAndMovesLowContrastTowardsTheFarEnd)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // A colour that has enough contrast already comes back unchanged.
    EXPECT_EQ(ColorCodes::readable(black, white, 4.5), black);

    const QColor paleGrey(230, 230, 230);
    const QColor adjusted = ColorCodes::readable(paleGrey, white, 4.5);
    EXPECT_GE(ColorCodes::contrastRatio(adjusted, white), 4.5);
    EXPECT_LT(adjusted.lightness(), paleGrey.lightness()) << "darker on a light background";

    QColor translucent = white;
    translucent.setAlphaF(0.5f);
    // The grey was darkened on opaque white above, but on a background that is partly transparent
    // it is left alone.
    EXPECT_EQ(ColorCodes::readable(paleGrey, translucent, 4.5), paleGrey);
    EXPECT_EQ(ColorCodes::readable(paleGrey, white, 30), black)
        << "an unreachable ratio ends at the end colour";
}

struct KindCase
{
    const char* name;
    bool hidden;
    bool directory;
    bool symlink;
    quint16 permissions;
    // Names the getter and not a colour, so the expected value is read from the theme in use and
    // the cases hold for whatever colours it has.
    QColor (Theme::*expected)() const;
};

class NameColor : public ::testing::TestWithParam<KindCase>
{
};

// The kinds are tried in the order hidden, directory, link, executable; the foreground colour is
// left for the rest.
TEST_P(NameColor, FirstMatchingKindWins)
{
    const KindCase& c = GetParam();
    FileItem item;
    item.setHidden(c.hidden);
    item.setDirectory(c.directory);
    item.setSymlink(c.symlink);
    item.setPosixPermissions(c.permissions);
    const ThemeManager themes;
    EXPECT_EQ(themes.color(item), (themes.currentTheme().get()->*c.expected)());
}

// The cases overlap on purpose, since the order only shows where two kinds match. The folder and
// the link both have execute bits, yet neither gets the executable colour. For a plain file the
// owner's bit alone is enough, as 0700 shows.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NameColor,
    ::testing::Values(KindCase{"hiddenFolder", true, true, false, 0755, &Theme::hiddenFileColor},
                      KindCase{"folder", false, true, false, 0755, &Theme::directoryColor},
                      KindCase{"executableLink", false, false, true, 0755, &Theme::symlinkColor},
                      KindCase{"executable", false, false, false, 0700, &Theme::executableColor},
                      KindCase{"plain", false, false, false, 0644, &Theme::foregroundColor}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThemeManager, AnnouncesOnlyARealChangeOfTheme)
{
    ThemeManager themes;
    EXPECT_EQ(themes.currentTheme()->id(), BuiltInThemes::modernId);
    QSignalSpy changed(&themes, &ThemeManager::currentThemeChanged);

    // Setting the same object or null is ignored and the current theme stays.
    themes.setCurrentTheme(themes.currentTheme());
    themes.setCurrentTheme(nullptr);
    EXPECT_EQ(changed.count(), 0);

    // A newly made theme counts as a change although its id is the same, so objects are compared
    // and not ids.
    themes.setCurrentTheme(BuiltInThemes::make(BuiltInThemes::modernId));
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace

}  // namespace themeTest
