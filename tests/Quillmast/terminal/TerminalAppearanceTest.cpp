/*
 * Checks how terminal appearance settings are read, limited and stored: colour schemes, cursor
 * style, font size and content inset. The scheme tests work on TerminalColorScheme values alone,
 * covering the built-in table, JSON in both directions and the conversion to a palette. The
 * fixture tests write raw values into a UserDefaults store and read them back through a
 * TerminalConfig on the same store. Much of the checking is about fallbacks, since a stored value
 * may be absent, of the wrong type or out of range.
 */
#include "Quillmast/model/terminal/TerminalConfig.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The members depend on each other in this order: the store's path comes from the folder, and the
// config works on the store. A value set through m_defaults shows in the next call to m_config,
// with no reload between.
class TerminalAppearanceTest : public ::testing::Test
{
protected:
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json")), std::chrono::hours(24)};
    TerminalConfig m_config{m_defaults};
};

TEST(TerminalColorSchemeTest, ThirteenBuiltInSchemesInOrder)
{
    const QStringList expected{"Classic Green", "Solarized Dark", "Nord",          "Dracula",
                               "Tomorrow Night", "Gruvbox Dark",  "Gruvbox Light", "Monokai",
                               "One Half Dark",  "One Half Light", "Solarized Light", "Tango Dark",
                               "Tango Light"};
    QStringList names;
    // Each scheme needs all 16 ANSI colours and must convert to a palette, so a mistyped colour
    // string in the built-in table fails here.
    for (const TerminalColorScheme& scheme : TerminalColorScheme::builtIns()) {
        names << scheme.name;
        EXPECT_EQ(scheme.ansi.size(), 16) << scheme.name.toStdString();
        EXPECT_TRUE(scheme.terminalPalette().has_value()) << scheme.name.toStdString();
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(TerminalColorScheme::defaultScheme(), TerminalColorScheme::classicGreen());
}

TEST(TerminalColorSchemeTest, SchemeColoursAsSpecified)
{
    struct Row
    {
        const char* name;
        const char* background;
        const char* foreground;
        const char* cursor;
        const char* ansi0;
        const char* ansi15;
    };
    const Row rows[] = {
        {"Classic Green", "#000000", "#00e600", "#00e600", "#000000", "#eeeeec"},
        {"Solarized Dark", "#002b36", "#839496", "#93a1a1", "#073642", "#fdf6e3"},
        {"Nord", "#2e3440", "#d8dee9", "#d8dee9", "#3b4252", "#eceff4"},
        {"Dracula", "#282a36", "#f8f8f2", "#f8f8f2", "#21222c", "#ffffff"},
        {"Tomorrow Night", "#1d1f21", "#c5c8c6", "#c5c8c6", "#1d1f21", "#eaeaea"},
        {"Gruvbox Dark", "#282828", "#ebdbb2", "#ebdbb2", "#282828", "#ebdbb2"},
        {"Gruvbox Light", "#fbf1c7", "#3c3836", "#3c3836", "#fbf1c7", "#3c3836"},
        {"Monokai", "#272822", "#f8f8f2", "#f8f8f0", "#272822", "#f9f8f5"},
        {"One Half Dark", "#282c34", "#dcdfe4", "#ffffff", "#282c34", "#dcdfe4"},
        {"One Half Light", "#fafafa", "#383a42", "#4f525d", "#383a42", "#ffffff"},
        {"Solarized Light", "#fdf6e3", "#657b83", "#002b36", "#002b36", "#fdf6e3"},
        {"Tango Dark", "#000000", "#d3d7cf", "#ffffff", "#000000", "#eeeeec"},
        {"Tango Light", "#ffffff", "#555753", "#000000", "#000000", "#eeeeec"},
    };
    // ansi0 and ansi15 are the two ends of the 16-colour list, so a shifted or shortened list is
    // likely to show. The colours are compared as strings, which makes the lower-case spelling
    // part of the check.
    for (const Row& row : rows) {
        const TerminalColorScheme& scheme = TerminalColorScheme::byBuiltInName(QString::fromLatin1(row.name));
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scheme.name, QLatin1String(row.name));
        EXPECT_EQ(scheme.background, QLatin1String(row.background));
        EXPECT_EQ(scheme.foreground, QLatin1String(row.foreground));
        EXPECT_EQ(scheme.cursor, QLatin1String(row.cursor));
        EXPECT_EQ(scheme.ansi.front(), QLatin1String(row.ansi0));
        EXPECT_EQ(scheme.ansi.back(), QLatin1String(row.ansi15));
    }
    EXPECT_EQ(TerminalColorScheme::byBuiltInName("Dracula").ansi[4], "#bd93f9");
    EXPECT_EQ(TerminalColorScheme::byBuiltInName("Monokai").ansi[8], "#75715e");
}

TEST(TerminalColorSchemeTest, JsonRoundTripAndUndecodableRecords)
{
    const TerminalColorScheme nord = TerminalColorScheme::byBuiltInName("Nord");
    EXPECT_EQ(TerminalColorScheme::fromJson(nord.toJson()), nord);
    // QJsonObject returns its keys sorted, hence the alphabetical order here.
    EXPECT_EQ(nord.toJson().keys(), (QStringList{"ansi", "background", "cursor", "foreground", "name"}));
    // The same scheme twice must come back twice: the list code does not merge duplicates.
    EXPECT_EQ(TerminalColorScheme::decodeList(TerminalColorScheme::encodeList({nord, nord})),
              (QList<TerminalColorScheme>{nord, nord}));

    QJsonObject extra = nord.toJson();
    extra.insert("comment", "ignored");
    EXPECT_EQ(TerminalColorScheme::fromJson(extra), nord);
    // Each of the five keys is required. The number 7 is the wrong type for all of them, for the
    // four strings as well as for the array.
    for (const char* key : {"name", "background", "foreground", "cursor", "ansi"}) {
        QJsonObject missing = nord.toJson();
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(TerminalColorScheme::fromJson(missing)) << key;
        QJsonObject mistyped = nord.toJson();
        mistyped.insert(QLatin1String(key), 7);
        EXPECT_FALSE(TerminalColorScheme::fromJson(mistyped)) << key;
    }
    QJsonObject numberInAnsi = nord.toJson();
    numberInAnsi.insert("ansi", QJsonArray{"#000000", 5});
    EXPECT_FALSE(TerminalColorScheme::fromJson(numberInAnsi));
    // In turn: no JSON at all, an object where an array is expected, an element that is not an
    // object, and a record that lacks its colours. One bad record is enough to refuse the whole
    // list.
    for (const QByteArray& data : {QByteArray("not json"), QByteArray("{}"), QByteArray("[1]"),
                                   QByteArray("[{\"name\":\"x\"}]")})
        EXPECT_FALSE(TerminalColorScheme::decodeList(data)) << data.toStdString();
}

TEST(TerminalColorSchemeTest, PaletteColourStrings)
{
    // Surrounding white space is dropped and hex digits may be in either case. Each 8-bit part is
    // widened to 16 bits by multiplying with 257, so 0xff becomes 65535 and 0xa0 (160) becomes
    // 41120.
    EXPECT_EQ(terminalColor(" \n#FFa0B1\n "), (TerminalRGB{65535, 0xa0 * 257, 0xb1 * 257}));
    EXPECT_EQ(terminalColor("000000"), (TerminalRGB{0, 0, 0}));
    // The '#' may be left out, as above, but not doubled, and exactly six hex digits must follow;
    // the three-digit short form is refused too.
    for (const char* refused : {"#fff", "#1234567", "##123456", "#12345g", ""})
        EXPECT_FALSE(terminalColor(QLatin1String(refused))) << refused;

    // A palette is all or nothing: one unreadable colour, or 15 colours in place of 16, gives no
    // palette.
    TerminalColorScheme scheme = TerminalColorScheme::classicGreen();
    scheme.ansi[3] = "#abc";
    EXPECT_FALSE(scheme.terminalPalette());
    scheme = TerminalColorScheme::classicGreen();
    scheme.ansi.removeLast();
    EXPECT_FALSE(scheme.terminalPalette());
}

TEST_F(TerminalAppearanceTest, NothingStoredGivesClassicGreenBlinkingBlockAt12)
{
    EXPECT_EQ(m_config.activeScheme(), TerminalColorScheme::classicGreen());
    EXPECT_EQ(m_config.cursorStyle(), TerminalCursorStyle::blinkBlock);
    EXPECT_EQ(m_config.fontFamily(), "System");
    EXPECT_EQ(m_config.fontSize(), 12);
}

TEST_F(TerminalAppearanceTest, ActiveSchemeChoice)
{
    // Scheme names match by exact case, and an unknown name falls back to Classic Green.
    m_defaults.set(TerminalConfig::colorSchemeKey, "dracula");
    EXPECT_EQ(m_config.activeScheme().name, "Classic Green");
    m_defaults.set(TerminalConfig::colorSchemeKey, "Dracula");
    EXPECT_EQ(m_config.activeScheme().name, "Dracula");

    // "Custom" is no built-in name, so it means nothing until a scheme is stored for it. An
    // imported scheme of that name is found first; once a custom scheme is stored, that one wins
    // over the import, although its own name is "Mine".
    m_defaults.set(TerminalConfig::colorSchemeKey, "Custom");
    EXPECT_EQ(m_config.activeScheme().name, "Classic Green");
    TerminalColorScheme imported = TerminalColorScheme::byBuiltInName("Nord");
    imported.name = "Custom";
    m_config.setImportedSchemes({imported});
    EXPECT_EQ(m_config.activeScheme(), imported);
    TerminalColorScheme custom = TerminalColorScheme::byBuiltInName("Monokai");
    custom.name = "Mine";
    m_defaults.set(TerminalConfig::customSchemeKey, QJsonDocument(custom.toJson()).toJson());
    EXPECT_EQ(m_config.activeScheme(), custom);
}

TEST_F(TerminalAppearanceTest, ImportedNamesNeverCollide)
{
    // A stored list that cannot be decoded reads as empty, so adding schemes afterwards still
    // works.
    m_defaults.set(TerminalConfig::importedSchemesKey, QByteArray("[{\"name\": 3}]"));
    EXPECT_TRUE(m_config.importedSchemes().isEmpty());

    TerminalColorScheme dracula = TerminalColorScheme::byBuiltInName("Dracula");
    // The built-in Dracula already holds the plain name, so the first import becomes (2) and the
    // second (3).
    EXPECT_EQ(m_config.addImportedScheme(dracula).name, "Dracula (2)");
    EXPECT_EQ(m_config.importedSchemes().size(), 1);
    EXPECT_EQ(m_config.addImportedScheme(dracula).name, "Dracula (3)");
    // The suffix is added to the whole name and an existing number is not counted up: "Dracula
    // (2)" is taken, so the result is "Dracula (2) (2)".
    dracula.name = "Dracula (2)";
    EXPECT_EQ(m_config.addImportedScheme(dracula).name, "Dracula (2) (2)");
    // The 13 built-in schemes and the 3 imported ones, with the imports last.
    EXPECT_EQ(m_config.allSchemes().size(), 16);
    EXPECT_EQ(m_config.allSchemes().last().name, "Dracula (2) (2)");
}

TEST_F(TerminalAppearanceTest, CursorShapeAndBlink)
{
    // Stored shape names match by exact case too; "Bar" is unknown and gives the block.
    m_defaults.set(TerminalConfig::cursorShapeKey, "Bar");
    EXPECT_EQ(m_config.cursorShape(), TerminalCursorShape::block);
    m_defaults.set(TerminalConfig::cursorShapeKey, "bar");
    m_defaults.set(TerminalConfig::cursorBlinkKey, false);
    EXPECT_EQ(m_config.cursorStyle(), TerminalCursorStyle::steadyBar);
    m_defaults.set(TerminalConfig::cursorShapeKey, "underline");
    m_defaults.set(TerminalConfig::cursorBlinkKey, true);
    EXPECT_EQ(m_config.cursorStyle(), TerminalCursorStyle::blinkUnderline);
    EXPECT_EQ(displayName(TerminalCursorShape::bar), "Bar (I-beam)");
}

TEST_F(TerminalAppearanceTest, FontSizeSteps)
{
    // With nothing stored, a step starts from the default of 12, and the result is written to the
    // store.
    m_config.increaseFontSize();
    EXPECT_EQ(m_defaults.doubleValue(TerminalConfig::fontSizeKey), 13);
    m_defaults.remove(TerminalConfig::fontSizeKey);
    m_config.decreaseFontSize();
    EXPECT_EQ(m_defaults.doubleValue(TerminalConfig::fontSizeKey), 11);

    m_defaults.set(TerminalConfig::fontSizeKey, 30.0);
    m_config.increaseFontSize();
    EXPECT_EQ(m_config.fontSize(), 24);
    // Stepping down from a stored 30 gives 24 and not 23, so the step is not taken from the size
    // as limited on reading.
    m_defaults.set(TerminalConfig::fontSizeKey, 30.0);
    m_config.decreaseFontSize();
    EXPECT_EQ(m_config.fontSize(), 24);
    m_defaults.set(TerminalConfig::fontSizeKey, 8.0);
    m_config.decreaseFontSize();
    EXPECT_EQ(m_config.fontSize(), 8);
    // A size below zero counts as unset and gives the default 12, not the lower limit of 8.
    m_defaults.set(TerminalConfig::fontSizeKey, -3.0);
    EXPECT_EQ(m_config.fontSize(), 12);
    m_config.setFontSize(40);
    EXPECT_EQ(m_config.fontSize(), 24);
    m_config.resetFontSize();
    EXPECT_EQ(m_config.fontSize(), 12);
}

TEST_F(TerminalAppearanceTest, ContentInsetFromBorderWidth)
{
    EXPECT_EQ(m_config.contentInset(), 4);
    // The results fit the width plus 2, with 4 as the least: 5 gives 7 and 2.5 gives 4.5, while 1
    // would give 3 and is raised to 4. Negative widths and text that is no number end at 4 as
    // well.
    const std::pair<QVariant, double> rows[] = {
        {1, 4}, {5, 7}, {-3, 4}, {QStringLiteral("wide"), 4}, {2.5, 4.5}};
    for (const auto& [stored, inset] : rows) {
        m_defaults.set(TerminalConfig::borderWidthKey, stored);
        EXPECT_EQ(m_config.contentInset(), inset) << stored.toString().toStdString();
    }
}

} // namespace
