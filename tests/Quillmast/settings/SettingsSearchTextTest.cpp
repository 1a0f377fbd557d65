/*
 * Checks how search text is folded and split into words, and how those words pick keyboard
 * actions. A query goes through foldedWords() into actionsMatching(), and the results are compared
 * with searchText() and shortcutText() of the same search object, so the tests need no fixed list
 * of action titles. Shortcuts are changed through the settings object that the search was built
 * on.
 */
#include "Quillmast/model/settings/SettingsSearchText.h"

#include "Quillmast/model/keyboard/KeyboardShortcutSearch.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsSearchTextTest, FoldsCaseDiacriticsAndWidth)
{
    const QString plain = SettingsSearchText::fold(QStringLiteral("theme"));
    for (const QString& text : {QStringLiteral("théme"), QStringLiteral("THEME"), QStringLiteral("ＴＨＥＭＥ"),
                                QStringLiteral("THÉME")})
        EXPECT_EQ(SettingsSearchText::fold(text), plain) << text.toStdString();
}

TEST(SettingsSearchTextTest, SplitsAtAnyWhiteSpace)
{
    EXPECT_EQ(SettingsSearchText::words(QStringLiteral("  copy\tconfirm\n x ")), (QStringList{"copy", "confirm", "x"}));
    // U+3000 is the wide blank of East Asian text; a query of blanks alone has no words.
    EXPECT_TRUE(SettingsSearchText::words(QStringLiteral(" \t\u3000 ")).isEmpty());
}

class KeyboardShortcutSearchTest : public ::testing::Test
{
protected:
    // Built in this order and torn down in reverse: the defaults need the folder, the settings
    // need the defaults and the center, and the search needs the settings.
    test::TempDir m_dir;
    UserDefaults m_defaults{m_dir(QStringLiteral("defaults.json"))};
    NotificationCenter m_center;
    KeyboardShortcutSettings m_settings{m_defaults, m_center};
    KeyboardShortcutSearch m_search{m_settings};
};

TEST_F(KeyboardShortcutSearchTest, FiltersByEveryWord)
{
    EXPECT_EQ(m_search.actionsMatching({}), allKeyboardActions());

    const QList<KeyboardAction> copy = m_search.actionsMatching(SettingsSearchText::foldedWords("COPY"));
    ASSERT_FALSE(copy.isEmpty());
    // The expected list is built by walking the action list, so both the choice and the order are
    // checked.
    QList<KeyboardAction> expected;
    for (KeyboardAction action : allKeyboardActions()) {
        if (m_search.searchText(action).contains(QStringLiteral("copy")))
            expected.append(action);
    }
    EXPECT_EQ(copy, expected) << "in action-list order";

    // The query folds to "copy" and "file", and an action must contain both.
    const QList<KeyboardAction> two = m_search.actionsMatching(SettingsSearchText::foldedWords("cöpy FILE"));
    for (KeyboardAction action : two) {
        EXPECT_TRUE(m_search.searchText(action).contains(QStringLiteral("copy")));
        EXPECT_TRUE(m_search.searchText(action).contains(QStringLiteral("file")));
    }
    // A second word can only narrow the result, so it may be as long as the one for "copy" but not
    // longer.
    EXPECT_LT(two.size(), copy.size() + 1);

    const QList<KeyboardAction> ctrl = m_search.actionsMatching(SettingsSearchText::foldedWords("ctrl+"));
    for (KeyboardAction action : ctrl)
        EXPECT_TRUE(m_search.shortcutText(action).contains(QStringLiteral("Ctrl+")));
}

TEST_F(KeyboardShortcutSearchTest, ShortcutTextJoinsTheBindings)
{
    const KeyboardAction action = allKeyboardActions().first();
    m_settings.setShortcuts({CustomKeyboardShortcut(0), CustomKeyboardShortcut::typed("tn")}, action);
    EXPECT_EQ(m_search.shortcutText(action), QStringLiteral("A, tn"));
    m_settings.setShortcuts({}, action);
    EXPECT_EQ(m_search.shortcutText(action), QString());
}

}  // namespace
