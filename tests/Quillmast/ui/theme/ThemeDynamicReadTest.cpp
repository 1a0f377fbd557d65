/*
 * Checks that a theme's values are worked out when they are read, not when the theme is made. A
 * test builds one theme or font chain, reads it, changes the application palette or the DOS
 * resolution flag, and reads the same object again. These two settings belong to the whole
 * process, so normal values must be taken before a change and the fixture puts the settings back
 * at the end.
 */
#include "Quillmast/ui/theme/BuiltInThemes.h"
#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "Quillmast/ui/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Sets only the window and text colours; other roles keep what a default palette gives them.
QPalette paletteOf(const QColor& window, const QColor& text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// The two palettes share no colour, so a value left from the other look cannot pass by chance.
const QPalette lightPalette = paletteOf(QColor(246, 246, 246), QColor(20, 20, 20));
const QPalette darkPalette = paletteOf(QColor(30, 30, 30), QColor(235, 235, 235));

// Themes are read while the application shows the palette a test chooses.
class ThemeDynamicRead : public ::testing::Test
{
protected:
    ~ThemeDynamicRead() override
    {
        QGuiApplication::setPalette(m_saved);
        ThemeManager::setDosResolutionActive(false);
    }

    const QPalette m_saved = QGuiApplication::palette();
};

TEST_F(ThemeDynamicRead, NamedColoursAndTheirFollowersTrackALightDarkSwitch)
{
    // Made once, before either palette is set, so both rounds of checks read the same object.
    const std::shared_ptr<const Theme> modern = BuiltInThemes::make(BuiltInThemes::modernId);

    QGuiApplication::setPalette(lightPalette);
    EXPECT_EQ(modern->backgroundColor(), QColor(246, 246, 246));
    EXPECT_EQ(modern->foregroundColor(), QColor(20, 20, 20));
    // Neither test palette contains this blue. The theme chooses between its light blue here and
    // the slightly brighter one below by the look of the palette.
    EXPECT_EQ(modern->directoryColor(), QColor(0, 122, 255));
    const QColor lightKeys = modern->functionKeyColor();

    QGuiApplication::setPalette(darkPalette);
    EXPECT_EQ(modern->backgroundColor(), QColor(30, 30, 30)) << "the same value, read again";
    EXPECT_EQ(modern->foregroundColor(), QColor(235, 235, 235));
    EXPECT_EQ(modern->directoryColor(), QColor(10, 132, 255));
    // The function key colour changes together with the status bar text it falls back to, which
    // shows that the fallback is not stored at creation.
    EXPECT_NE(modern->functionKeyColor(), lightKeys);
    EXPECT_EQ(modern->functionKeyColor(), modern->statusBarForeground()) << "a default follows its property";
    EXPECT_EQ(modern->directoryMarkerColor(), modern->directoryColor());
}

TEST_F(ThemeDynamicRead, ALightDarkPairTakesTheColourOfThePalettesLook)
{
    // Works on a copy of the record; the built-in theme itself keeps its border.
    ThemeRecord record = BuiltInThemes::make(QStringLiteral("paper"))->record();
    record.border = ThemeColor::lightDark(QColor(200, 0, 0), QColor(0, 0, 200));
    const Theme theme(record);

    QGuiApplication::setPalette(lightPalette);
    EXPECT_EQ(theme.borderColor(), QColor(200, 0, 0));
    QGuiApplication::setPalette(darkPalette);
    EXPECT_EQ(theme.borderColor(), QColor(0, 0, 200));
    // The application still shows the dark palette here, but a palette passed in explicitly
    // decides.
    EXPECT_EQ(record.border.resolve(lightPalette), QColor(200, 0, 0));
}

TEST_F(ThemeDynamicRead, OnlyFlaggedSizesDoubleAtDosResolution)
{
    for (const QString& id : BuiltInThemes::ids()) {
        const std::shared_ptr<const Theme> theme = BuiltInThemes::make(id);
        // The normal sizes are read while the flag is off, as the reference for the doubled ones.
        const double rowHeight = theme->rowHeight();
        const double font = ThemeFonts::size(theme->font());
        const double status = ThemeFonts::size(theme->statusFont());
        ThemeManager::setDosResolutionActive(true);
        // Retro themes double row height and list font, others stay at 1. The status font is
        // expected unchanged for both kinds.
        const double scale = theme->supportsRetroEffects() ? 2 : 1;
        EXPECT_EQ(theme->rowHeight(), scale * rowHeight) << id.toStdString();
        EXPECT_EQ(ThemeFonts::size(theme->font()), scale * font) << id.toStdString();
        EXPECT_EQ(ThemeFonts::size(theme->statusFont()), status) << id.toStdString();
        // Has to be reset within the loop, or the next theme's reference sizes would already be
        // doubled.
        ThemeManager::setDosResolutionActive(false);
        EXPECT_EQ(theme->rowHeight(), rowHeight) << id.toStdString();
    }
}

TEST_F(ThemeDynamicRead, AFontChainTakesTheFirstInstalledStepElseItsSystemFont)
{
    const QStringList families = QFontDatabase::families();
    // first() below needs at least one installed family.
    ASSERT_FALSE(families.isEmpty());
    // The sizes 14, 15 and 12 all differ, so the resolved size tells which entry was used. The
    // first step names a font that is not installed and must be passed over.
    FontChain chain{
        .steps = {{QStringLiteral("No Such Font 437"), QString(), 14}, {families.first(), QString(), 15}},
        .family = FontChain::SystemFamily::monospaced,
        .size = 12,
        .doublesAtDosResolution = true};
    EXPECT_EQ(chain.resolve().family(), families.first());
    EXPECT_EQ(ThemeFonts::size(chain.resolve()), 15);
    ThemeManager::setDosResolutionActive(true);
    EXPECT_EQ(ThemeFonts::size(chain.resolve()), 30);

    // Only the missing font is left, so the chain falls through to the system font. Its size of 12
    // doubles to 24 because DOS resolution is still on.
    chain.steps.removeLast();
    const QFont last = chain.resolve();
    EXPECT_EQ(last.family(), ThemeFonts::monospacedSystemFont(12, QFont::Normal).family());
    EXPECT_EQ(ThemeFonts::size(last), 24);
    // The mode stays on and only the chain's own flag changes, so 24 goes back to 12.
    chain.doublesAtDosResolution = false;
    EXPECT_EQ(ThemeFonts::size(chain.resolve()), 12);
}

}  // namespace
