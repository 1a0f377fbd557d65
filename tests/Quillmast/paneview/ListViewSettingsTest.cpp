/*
 * Checks how ListViewSettings turns raw stored values into typed settings, and what it answers
 * when a key is absent or its value is unusable. The tests write QVariants into a UserDefaults
 * kept in a temporary folder and read them back through the settings object. The parameterised
 * test stores one value under three keys of different types, so one row shows three conversions at
 * once. The last test covers the border colour and the list metrics, before and after they are
 * stored.
 */
#include "Quillmast/model/paneview/ListViewSettings.h"

#include "TessalCore/platform/UserDefaults.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QVariant>

namespace {

struct StoredCase
{
    const char* name;
    QVariant stored;
    double borderWidth;
    bool emphasis;
    bool clickToSwitch;
};

class ListViewSettingsStored : public ::testing::TestWithParam<StoredCase>
{
protected:
    test::TempDir m_dir;
    // Declared after m_dir because its path comes from there: members are built in this order and
    // destroyed in reverse, so the folder outlives the defaults.
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
};

// The same stored value under each key: a value of the wrong type counts as absent.
TEST_P(ListViewSettingsStored, ReadsEachKeyWithItsFallback)
{
    const StoredCase& c = GetParam();
    for (const QString& key :
         {ListViewSettings::activePaneBorderWidthKey, ListViewSettings::emphasizeActivePaneKey,
          ListViewSettings::clickToSwitchPaneKey})
        m_defaults.set(key, c.stored);
    const ListViewSettings settings(m_defaults);

    EXPECT_EQ(settings.activePaneBorderWidth(), c.borderWidth);
    EXPECT_EQ(settings.emphasizesActivePane(), c.emphasis);
    EXPECT_EQ(settings.clickToSwitchPane(), c.clickToSwitch);
}

// The fallbacks are a width of 2 and true for both flags. A negative width has the right type, so
// -3 becomes 0 and not 2. Numbers and text leave the flags at true; a stored false turns both off,
// while the width, which takes no bool, stays 2.
INSTANTIATE_TEST_SUITE_P(Cases, ListViewSettingsStored,
                         ::testing::Values(StoredCase{"absent", QVariant(), 2, true, true},
                                           StoredCase{"negativeNumber", QVariant(-3), 0, true, true},
                                           StoredCase{"fraction", QVariant(3.5), 3.5, true, true},
                                           StoredCase{"wholeNumber", QVariant(4), 4, true, true},
                                           StoredCase{"text", QVariant(QStringLiteral("wide")), 2, true,
                                                      true},
                                           StoredCase{"false", QVariant(false), 2, false, false},
                                           StoredCase{"true", QVariant(true), 2, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListViewSettings, BorderColorAndListMetricsFallBackWhenUnset)
{
    test::TempDir dir;
    UserDefaults defaults(dir(QStringLiteral("defaults.json")));
    // Built once, before anything is stored: the later expectations see the new values, so the
    // getters must read the defaults at each call.
    const ListViewSettings settings(defaults);
    EXPECT_FALSE(settings.activePaneBorderColor());
    EXPECT_FALSE(settings.listFontSize());
    EXPECT_FALSE(settings.listRowHeight());
    EXPECT_EQ(settings.listFontFamily(), ListViewSettings::systemFontFamily);

    defaults.set(ListViewSettings::activePaneBorderColorKey, QString());
    // Zero and negative metrics count as unset here, unlike the border width, where a negative
    // number becomes 0.
    defaults.set(ListViewSettings::listFontSizeKey, 0);
    defaults.set(ListViewSettings::listRowHeightKey, -4);
    EXPECT_FALSE(settings.activePaneBorderColor()) << "an empty code uses the theme's colour";
    EXPECT_FALSE(settings.listFontSize());
    EXPECT_FALSE(settings.listRowHeight());

    defaults.set(ListViewSettings::activePaneBorderColorKey, QStringLiteral("#FF8800"));
    defaults.set(ListViewSettings::listFontSizeKey, 26);
    defaults.set(ListViewSettings::listRowHeightKey, 30);
    EXPECT_EQ(settings.activePaneBorderColor(), QStringLiteral("#FF8800"));
    EXPECT_EQ(settings.listFontSize(), 26);
    EXPECT_EQ(settings.listRowHeight(), 30);
}

}  // namespace
