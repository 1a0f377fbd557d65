/*
 * Checks how the JSON text of a custom theme becomes a record, and what is reported when it can't.
 * decode returns an optional theme together with a problem text; the tests build a Theme from the
 * record to read values, or compare the text on failure. Most inputs start from a complete object
 * made by the test support code, with one or two members then changed, so a result can be traced
 * to that change.
 */
#include "Quillmast/ui/theme/CustomThemeFormat.h"

#include "Quillmast/ui/theme/Theme.h"
#include "Quillmast/ui/theme/ThemeFonts.h"
#include "tests/Quillmast/ui/theme/ThemeFileSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// Covers both kinds of result: values read from the text, and answers a custom theme has no key
// for in these tests, such as the retro effects, which must match the plain defaults.
TEST(CustomThemeFormat, ReadsColourCodesAndMetricsAndLeavesTheRestAtTheDefaults)
{
    const CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(test::customThemeJson(
        QStringLiteral("custom-0000abcd"), QStringLiteral("Dusk"), QStringLiteral("1F3568")));
    // The optional is dereferenced next, so the test has to stop here on failure, with the
    // decoder's own explanation.
    ASSERT_TRUE(decoded.theme) << decoded.problem.toStdString();
    const Theme theme(*decoded.theme);
    EXPECT_EQ(theme.id(), QStringLiteral("custom-0000abcd"));
    EXPECT_EQ(theme.name(), QStringLiteral("Dusk"));
    EXPECT_EQ(theme.backgroundColor(), QColor(0x1F, 0x35, 0x68));
    EXPECT_EQ(theme.inactiveTabColor(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(theme.alternateRowColor(), QColor(0xF0, 0xF0, 0xF0)) << "read like any colour code";
    EXPECT_EQ(theme.rowHeight(), 20);
    EXPECT_TRUE(theme.usesAlternatingRows());
    EXPECT_EQ(theme.cornerRadius(), 4.5);
    EXPECT_EQ(theme.borderWidth(), 2);
    EXPECT_TRUE(theme.showsFileIcons());
    EXPECT_EQ(theme.iconSize(), QSize(18, 18));
    EXPECT_EQ(ThemeFonts::size(theme.font()), 14);
    // Compared with the system's fixed-pitch font rather than a name, as that family differs
    // between machines.
    EXPECT_EQ(theme.font().family(), ThemeFonts::monospacedSystemFont(14, QFont::Normal).family());
    // Header and status text are smaller than the main font: 12 against 14.
    EXPECT_EQ(ThemeFonts::size(theme.headerFont()), 12);
    EXPECT_EQ(theme.headerFont().weight(), QFont::DemiBold);
    EXPECT_EQ(ThemeFonts::size(theme.statusFont()), 12);
    EXPECT_EQ(theme.vibrancyMaterial(), VisualEffectMaterial::windowBackground);
    EXPECT_EQ(theme.sidebarMaterial(), VisualEffectMaterial::windowBackground);
    EXPECT_FALSE(theme.supportsRetroEffects());
    EXPECT_FALSE(theme.prefersColumnView());
    EXPECT_EQ(theme.preferredAppearance(), std::nullopt);
    EXPECT_EQ(theme.functionKeyColor(), theme.statusBarForeground());
    EXPECT_EQ(theme.directoryMarkerColor(), theme.directoryColor());
    EXPECT_EQ(ThemeFonts::size(theme.functionKeyFont()), 11);
}

TEST(CustomThemeFormat, SmallTextsStayAtNinePixelsOrMore)
{
    QJsonObject object = test::customThemeObject(QStringLiteral("custom-1"), QStringLiteral("Tiny"),
                                                 QStringLiteral("000000"));
    // insert replaces the value already there. With a main size of 10, the step down of two seen
    // above would give 8, but the header and status fonts must stop at 9. The main font itself
    // keeps its 10.
    object.insert(QStringLiteral("fontSizeValue"), 10);
    object.insert(QStringLiteral("useMonospacedFont"), false);
    const CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(QJsonDocument(object).toJson());
    ASSERT_TRUE(decoded.theme);
    const Theme theme(*decoded.theme);
    EXPECT_EQ(ThemeFonts::size(theme.font()), 10);
    EXPECT_EQ(ThemeFonts::size(theme.headerFont()), 9);
    EXPECT_EQ(ThemeFonts::size(theme.statusFont()), 9);
}

// One change to a valid theme object and the outcome expected of it.
struct MemberCase
{
    // Becomes the test's name unchanged, so it may hold only letters, digits and underscores.
    const char* name;
    const char* key;
    // JSON text of the new value; null removes the member.
    const char* value;
    // Empty when the object still decodes.
    const char* problem;
};

class CustomThemeMember : public ::testing::TestWithParam<MemberCase>
{
};

TEST_P(CustomThemeMember, EveryKeyButTheAlternateRowIsRequiredWithItsKind)
{
    const MemberCase& c = GetParam();
    QJsonObject object = test::customThemeObject(QStringLiteral("custom-2"), QStringLiteral("Edge"),
                                                 QStringLiteral("000000"));
    // A null pointer and the text "null" are different cases: the first removes the key, the
    // second keeps it with a JSON null. The text is wrapped in brackets because QJsonDocument
    // parses only an array or an object at the top level; "5" is read as [5] and its element 0 is
    // inserted.
    if (c.value)
        object.insert(QLatin1String(c.key),
                      QJsonDocument::fromJson(QByteArray("[") + c.value + "]").array().at(0));
    else
        object.remove(QLatin1String(c.key));
    const CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(QJsonDocument(object).toJson());
    // The one problem field settles both checks: whether a theme comes back, and which words the
    // message must contain.
    EXPECT_EQ(decoded.theme.has_value(), QByteArray(c.problem).isEmpty());
    EXPECT_TRUE(decoded.problem.contains(QLatin1String(c.problem))) << decoded.problem.toStdString();
}

// Types aren't converted: "8" isn't taken for a number, nor 1 for a bool. Null is refused for the
// name but accepted for the alternate row, which may also be missing. An unknown key or an
// unreadable colour code doesn't stop the decoding.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomThemeMember,
    ::testing::Values(MemberCase{"missingColour", "borderHex", nullptr, "the key \"borderHex\" is missing"},
                      MemberCase{"missingMetric", "rowHeightValue", nullptr,
                                 "the key \"rowHeightValue\" is missing"},
                      MemberCase{"textForNumber", "cornerRadiusValue", "\"8\"",
                                 "\"cornerRadiusValue\" has a value of the wrong type"},
                      MemberCase{"numberForBool", "useMonospacedFont", "1",
                                 "\"useMonospacedFont\" has a value of the wrong type"},
                      MemberCase{"nullName", "name", "null", "\"name\" has a value of the wrong type"},
                      MemberCase{"numberForAlternateRow", "alternateRowHex", "5",
                                 "\"alternateRowHex\" has a value of the wrong type"},
                      MemberCase{"nullAlternateRow", "alternateRowHex", "null", ""},
                      MemberCase{"missingAlternateRow", "alternateRowHex", nullptr, ""},
                      MemberCase{"unknownKey", "tint", "\"amber\"", ""},
                      MemberCase{"badColourCode", "backgroundHex", "\"not a colour\"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The table above shows only that a null alternate row decodes; this shows what comes of it: no
// colour at all, rather than a default one.
TEST(CustomThemeFormat, AnAbsentAlternateRowMeansRowsKeepOneBackground)
{
    QJsonObject object = test::customThemeObject(QStringLiteral("custom-3"), QStringLiteral("Flat"),
                                                 QStringLiteral("000000"));
    object.insert(QStringLiteral("alternateRowHex"), QJsonValue::Null);
    const CustomThemeFormat::Decoded decoded = CustomThemeFormat::decode(QJsonDocument(object).toJson());
    ASSERT_TRUE(decoded.theme);
    EXPECT_EQ(Theme(*decoded.theme).alternateRowColor(), std::nullopt);
}

TEST(CustomThemeFormat, TextThatIsNoObjectSaysWhy)
{
    // Cut off after the comma, so the parser fails. Only the start of the message is compared,
    // which leaves the wording after it free.
    const CustomThemeFormat::Decoded broken = CustomThemeFormat::decode("{\"id\": \"custom-4\",");
    EXPECT_FALSE(broken.theme);
    EXPECT_TRUE(broken.problem.startsWith(QLatin1String("not JSON"))) << broken.problem.toStdString();
    // Valid JSON of the wrong shape must be told apart from text that doesn't parse, hence the
    // different message.
    const CustomThemeFormat::Decoded list = CustomThemeFormat::decode("[]");
    EXPECT_FALSE(list.theme);
    EXPECT_EQ(list.problem, QStringLiteral("not a JSON object"));
    EXPECT_FALSE(CustomThemeFormat::decode(QByteArray()).theme);
}

}  // namespace
