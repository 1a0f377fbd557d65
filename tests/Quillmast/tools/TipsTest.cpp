/*
 * Checks the built-in tips and the object that steps through them. The first tests pin the table,
 * its counts and positions, and the way a tip's key text comes from the shortcut settings or a
 * fixed fallback. The later ones cover the tip of the day, which reads the last index from the
 * user defaults, moves on by one during construction and stores the result at once. A stored index
 * therefore has to be set before the object is built.
 */
#include "Quillmast/model/tips/BuiltInTips.h"
#include "Quillmast/model/tips/TipOfTheDay.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace tipsTest {

namespace {

using A = KeyboardAction;

class TipsTest : public ::testing::Test
{
protected:
    // Numbers count from 1, like the counter text, but the list counts from 0: tip 49 is at index
    // 48. The number has to lie between 1 and the size of the table.
    const Tip& tip(int number) const { return allTips().at(number - 1); }

    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir("defaults.json")};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_shortcuts{m_defaults, m_center};
};

TEST_F(TipsTest, TheTableHoldsTheCountsItIsKnownBy)
{
    const QList<Tip>& tips = allTips();
    ASSERT_EQ(tips.size(), 145);
    int fallbacks = 0, withActions = 0, actions = 0, both = 0, placeholders = 0;
    QHash<TipCategory, int> perCategory;
    for (const Tip& each : tips) {
        fallbacks += each.shortcut.has_value();
        withActions += !each.actions.isEmpty();
        actions += int(each.actions.size());
        both += each.shortcut && !each.actions.isEmpty();
        ++perCategory[each.category];
        // The placeholder is filled with the tip's keys, so a description that has one needs a
        // fallback for the case that no action is bound.
        if (each.description.contains(Tip::placeholder)) {
            ++placeholders;
            EXPECT_TRUE(each.shortcut) << each.title.toStdString();
            EXPECT_EQ(each.description.count(Tip::placeholder), 1) << each.title.toStdString();
        }
    }
    // The 63 tips with a fallback and the 47 with actions overlap in 46, so 64 tips have at least
    // one of the two and 81 have neither. The one with actions but no fallback is tip 103, which
    // shows no keys until its action is bound.
    EXPECT_EQ(fallbacks, 63);
    EXPECT_EQ(withActions, 47);
    EXPECT_EQ(actions, 65);
    EXPECT_EQ(both, 46);
    EXPECT_EQ(placeholders, 33);
    // The ten counts add up to 145, so no tip can sit in a category left out here.
    const QList<QPair<TipCategory, int>> expected{
        {TipCategory::navigation, 16}, {TipCategory::fileOperations, 31},
        {TipCategory::search, 9},      {TipCategory::remote, 18},
        {TipCategory::git, 4},         {TipCategory::terminal, 9},
        {TipCategory::views, 17},      {TipCategory::productivity, 15},
        {TipCategory::shortcuts, 4},   {TipCategory::customization, 22}};
    for (const auto& [category, count] : expected)
        EXPECT_EQ(perCategory.value(category), count) << toRaw(category).toStdString();
}

// The index stored between runs is a position in the table. Inserting or moving a tip changes what
// a stored index leads to, and these cases notice such shifts.
struct PositionCase
{
    int number;
    const char* title;
    TipCategory category;
};

class TipPositionTest : public TipsTest, public ::testing::WithParamInterface<PositionCase>
{
};

TEST_P(TipPositionTest, TitlesStandInTheirPlaces)
{
    EXPECT_EQ(tip(GetParam().number).title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(tip(GetParam().number).category, GetParam().category);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TipPositionTest,
    ::testing::Values(PositionCase{1, "Dual-Pane Power", TipCategory::navigation},
                      PositionCase{12, "Classic F-Key Operations", TipCategory::fileOperations},
                      PositionCase{13, "Ctrl-Key Alternatives", TipCategory::fileOperations},
                      PositionCase{49, "Toggle Sidebar", TipCategory::views},
                      PositionCase{75, "Jump to Visible Screen Edges", TipCategory::navigation},
                      PositionCase{87, "Folders on Top \u2014 or Not", TipCategory::customization},
                      PositionCase{107, "Colour Tags", TipCategory::views},
                      PositionCase{130, "Search Inside Office Documents", TipCategory::search},
                      PositionCase{145, "Ledger Commander Keys", TipCategory::customization}));

// A fallback stands in for the keys of the tip's actions; with the default
// bindings it reads as they do.
TEST_F(TipsTest, EachFallbackOfATipWithActionsIsItsActionsDefaultKeys)
{
    for (const Tip& each : allTips()) {
        // Without actions there are no bindings to compare, and without a fallback nothing to
        // compare them with. By the counts above, 46 tips remain.
        if (each.actions.isEmpty() || !each.shortcut)
            continue;
        EXPECT_EQ(each.resolvedShortcut(m_shortcuts), each.shortcut) << each.title.toStdString();
    }
}

// No description writes a key in the other platform's glyphs.
TEST_F(TipsTest, NoTextNamesAKeyByAGlyph)
{
    for (const Tip& each : allTips()) {
        for (const QChar glyph : QStringLiteral("\u2318\u2325\u21e7\u2303\u232b\u21a9")) {
            EXPECT_FALSE(each.description.contains(glyph)) << each.title.toStdString();
            // An absent fallback is read as an empty string, which contains no glyph.
            EXPECT_FALSE(each.shortcut.value_or(QString()).contains(glyph)) << each.title.toStdString();
        }
    }
}

struct ResolveCase
{
    const char* name;
    int number;
    // An empty key list unbinds the action, while actions not named here keep their default keys.
    QList<QPair<KeyboardAction, QList<CustomKeyboardShortcut>>> bindings;
    std::optional<QString> shortcut;
    // Left empty where the case checks the key text alone.
    QString description;
};

class TipResolveTest : public TipsTest, public ::testing::WithParamInterface<ResolveCase>
{
};

TEST_P(TipResolveTest, TheKeysInForceFillTheBoxAndThePlaceholder)
{
    for (const auto& [action, keys] : GetParam().bindings)
        m_shortcuts.setShortcuts(keys, action);

    EXPECT_EQ(tip(GetParam().number).resolvedShortcut(m_shortcuts), GetParam().shortcut);
    if (!GetParam().description.isEmpty())
        EXPECT_EQ(tip(GetParam().number).resolvedDescription(m_shortcuts), GetParam().description);
}

const CustomKeyboardShortcut ctrlJ(38, ModifierFlags::command);

// The keys of the bound actions are joined with a slash: tip 12 with moveToPane and deleteFiles
// unbound still gives F5 / F7. When no action is bound the fallback steps in, so tip 1 without its
// switchPane key says Tab. Tip 4 gives no value at all, and tip 103 gives one just while
// copyToPaneAs is bound.
INSTANTIATE_TEST_SUITE_P(
    Bindings, TipResolveTest,
    ::testing::Values(
        ResolveCase{
            "Defaults",
            1,
            {},
            "Tab",
            "Work with two directories at once. Press Tab to switch between panes, making file operations "
            "lightning fast."},
        ResolveCase{"UserBindingInSentenceAndBox",
                    1,
                    {{A::switchPane, {ctrlJ}}},
                    "Ctrl+J",
                    "Work with two directories at once. Press Ctrl+J to switch between panes, making file "
                    "operations lightning fast."},
        ResolveCase{"OnlyActionUnboundShowsFallback", 1, {{A::switchPane, {}}}, "Tab", {}},
        ResolveCase{
            "OnlyTheBoundOnesInOrder", 12, {{A::moveToPane, {}}, {A::deleteFiles, {}}}, "F5 / F7", {}},
        ResolveCase{"NoActionsAlwaysFallback", 3, {}, "gg / Alt+G / Shift+G", {}},
        ResolveCase{"NeitherHidesTheBox", 4, {}, std::nullopt, {}},
        ResolveCase{"CopyAsUnbound", 103, {}, std::nullopt, {}},
        ResolveCase{"CopyAsBound", 103, {{A::copyToPaneAs, {ctrlJ}}}, "Ctrl+J", {}},
        ResolveCase{"FallbackFillsThePlaceholder",
                    92,
                    {},
                    "Ctrl+Alt+A",
                    "Pause a copy in the Activity panel (Ctrl+Alt+A) and it stops right away, even halfway "
                    "through a big file on a server. Resume carries on from the same spot."},
        ResolveCase{
            "BothBindingsInThePlaceholder",
            128,
            {},
            "Ctrl+= / Ctrl+-",
            "Press Ctrl+= / Ctrl+- to make the file list's text bigger or smaller; Ctrl+Super+0 sets it "
            "back to normal."}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST(TipCategoryTest, RawValuesAreTheDisplayTitles)
{
    // The lookup takes the title as displayed, not the enumerator's name, so rewording a title
    // changes the raw value as well.
    EXPECT_EQ(tipCategoryFromRaw("Views & Panels"), TipCategory::views);
    EXPECT_EQ(tipCategoryFromRaw("views"), std::nullopt);
    EXPECT_EQ(toRaw(TipCategory::remote), "Remote Connections");
}

class TipOfTheDayTest : public TipsTest
{
};

struct StartCase
{
    const char* name;
    std::optional<QVariant> stored;
    // The stored index belongs to the tip seen last and counts from 0. This text is for the tip
    // shown now and counts from 1.
    QString counter;
};

class TipStartTest : public TipsTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(TipStartTest, ARunGoesOnAfterTheTipSeenLast)
{
    if (GetParam().stored)
        m_defaults.set(TipOfTheDay::lastTipIndexKey, *GetParam().stored);

    // Construction alone moves on and stores the new index, so the object can be const and next()
    // isn't called.
    const TipOfTheDay tips(m_defaults, m_shortcuts);

    EXPECT_EQ(tips.counterText(), GetParam().counter);
    EXPECT_EQ(m_defaults.integer(TipOfTheDay::lastTipIndexKey), tips.currentIndex());
}

// The start is one past the stored index: 0 leads to index 1, shown as 2 of 145, while 144 wraps
// to index 0 and -1 reaches it by adding one. Adding one to the largest integer would overflow,
// and that case has to start at the first tip. A missing value and a text act like 0, so a first
// run begins with the second tip.
INSTANTIATE_TEST_SUITE_P(
    Stored, TipStartTest,
    ::testing::Values(StartCase{"Absent", std::nullopt, "2 of 145"},
                      StartCase{"Zero", QVariant(qint64(0)), "2 of 145"},
                      StartCase{"Last", QVariant(qint64(144)), "1 of 145"},
                      StartCase{"Negative", QVariant(qint64(-1)), "1 of 145"},
                      StartCase{"LargestInteger", QVariant(std::numeric_limits<qint64>::max()), "1 of 145"},
                      StartCase{"Text", QVariant(QStringLiteral("seven")), "2 of 145"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(TipOfTheDayTest, NextAndPreviousWrapAroundAndSayWhere)
{
    m_defaults.set(TipOfTheDay::lastTipIndexKey, qint64(143));
    TipOfTheDay tips(m_defaults, m_shortcuts);
    ASSERT_EQ(tips.counterText(), "145 of 145");
    // The titles tell where a step leads. At the last tip next says First, at the first tip
    // previous says Last, and otherwise they are plain Next and Previous.
    EXPECT_EQ(tips.nextTitle(), "First");
    EXPECT_EQ(tips.previousTitle(), "Previous");

    tips.next();

    EXPECT_EQ(tips.counterText(), "1 of 145");
    EXPECT_EQ(tips.previousTitle(), "Last");
    EXPECT_EQ(tips.nextTitle(), "Next");
    EXPECT_EQ(m_defaults.integer(TipOfTheDay::lastTipIndexKey), 0);

    // Going back from index 0 has to land on 144 and not on -1, and the stored index follows at
    // once.
    tips.previous();

    EXPECT_EQ(tips.counterText(), "145 of 145");
    EXPECT_EQ(m_defaults.integer(TipOfTheDay::lastTipIndexKey), 144);
}

TEST_F(TipOfTheDayTest, ShowsTheCategoryInUpperCaseAndHidesAnEmptyBox)
{
    m_defaults.set(TipOfTheDay::lastTipIndexKey, qint64(47));  // tip 49
    TipOfTheDay tips(m_defaults, m_shortcuts);
    EXPECT_EQ(tips.categoryText(), "VIEWS & PANELS");
    EXPECT_EQ(tips.title(), "Toggle Sidebar");
    EXPECT_EQ(tips.shortcutText(), "Ctrl+Alt+S");

    tips.previous();
    tips.previous();
    tips.previous();
    tips.previous();
    // Construction moved 47 on to 48, and five steps back from there give index 43.
    tips.previous();  // tip 44 "Resize Terminal": no keys

    EXPECT_EQ(tips.title(), "Resize Terminal");
    EXPECT_EQ(tips.shortcutText(), std::nullopt);
}

TEST_F(TipOfTheDayTest, ShowOnLaunchReadsTrueWhenAbsentAndStoresEachChange)
{
    EXPECT_TRUE(TipOfTheDay::shouldShowOnLaunch(m_defaults));

    TipOfTheDay::setShouldShowOnLaunch(m_defaults, false);
    // The key is read directly as well, so the change is checked in the defaults and not just
    // through the getter.
    EXPECT_EQ(m_defaults.boolValue(TipOfTheDay::showTipsOnLaunchKey), false);
    EXPECT_FALSE(TipOfTheDay::shouldShowOnLaunch(m_defaults));

    TipOfTheDay::resetToShowOnLaunch(m_defaults);
    EXPECT_EQ(m_defaults.boolValue(TipOfTheDay::showTipsOnLaunchKey), true);
}

}  // namespace

}  // namespace tipsTest
