/*
 * Checks the sheet that lists keyboard shortcuts in titled sections. Sections of bound actions
 * come first, then menu sections that add only keys not shown yet. Each sheet is built from the
 * fixture's shortcut store and a fixed menu layout, and small helpers find a section or the keys
 * of a named row. A sheet does not follow later changes, so the tests build a new one after each
 * change of bindings.
 */
#include "Quillmast/model/palette/ShortcutSheet.h"

#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "tests/Quillmast/palette/ShortcutStoreFixture.h"
#include "tests/support/QtPrinters.h"

#include <algorithm>

namespace {

class ShortcutSheetTest : public test::ShortcutStoreFixture
{
protected:
    QList<ShortcutSheet::Section> build() { return ShortcutSheet::build(m_shortcuts, m_menus); }

    // Returns null when no section has the title. Otherwise the pointer leads into the given list
    // and is valid only while that list lives, so callers keep the list in a variable.
    static const ShortcutSheet::Section* section(const QList<ShortcutSheet::Section>& sections,
                                                 const QString& title)
    {
        const auto found = std::find_if(sections.begin(), sections.end(),
                                        [&](const ShortcutSheet::Section& s) { return s.title == title; });
        return found == sections.end() ? nullptr : &*found;
    }

    // Takes the first row with this name in any section, menu sections included. The text for a
    // missing row sets it apart from a row whose keys are empty.
    static QString keysOf(const QList<ShortcutSheet::Section>& sections, const QString& name)
    {
        for (const ShortcutSheet::Section& s : sections) {
            for (const ShortcutSheet::Row& row : s.rows) {
                if (row.name == name)
                    return row.keys;
            }
        }
        return QStringLiteral("(missing)");
    }

    const QList<MenuEntry> m_menus = MainMenuLayout::menus({});
};

TEST_F(ShortcutSheetTest, ListsBoundActionsByCategoryInTheSheetsOrder)
{
    const QList<ShortcutSheet::Section> sections = build();
    ASSERT_GE(sections.size(), 2);
    EXPECT_EQ(sections.front().title, "Navigation");
    const ShortcutSheet::Section* panes = section(sections, "Panes");
    ASSERT_NE(panes, nullptr);
    // Compares the whole section, so an extra row, a missing one or a different order fails.
    EXPECT_EQ(
        panes->rows,
        (QList<ShortcutSheet::Row>{{"Tab", "Switch Pane"}, {"=", "Sync Panes"}, {"Ctrl+U", "Swap Panes"}}));
    // An action with several keys has one row, with the keys joined by a slash.
    EXPECT_EQ(keysOf(sections, "Copy to Other Pane"), "F5 / Ctrl+Shift+C");
    EXPECT_EQ(keysOf(sections, "Toggle Split Orientation"), "(missing)") << "it has no key";
    QStringList titles;
    for (const ShortcutSheet::Section& s : sections)
        titles.append(s.title);
    const qsizetype firstMenu = titles.indexOf(QRegularExpression(".* Menu"));
    // Rules out both -1, no menu section at all, and 0, a sheet with no action section in front.
    ASSERT_GT(firstMenu, 0);
    for (qsizetype i = firstMenu; i < titles.size(); ++i)
        EXPECT_TRUE(titles[i].endsWith(" Menu")) << "menu sections follow every action section";
}

TEST_F(ShortcutSheetTest, MenuSectionsAddOnlyKeysNoActionShows)
{
    const QList<ShortcutSheet::Section> sections = build();
    // Kept across all menu sections, so a key listed in one menu may not turn up again in another.
    QStringList seen;
    for (const ShortcutSheet::Section& s : sections) {
        if (!s.title.endsWith(" Menu"))
            continue;
        for (const ShortcutSheet::Row& row : s.rows) {
            // Menu titles lose their trailing dots on the sheet, whether typed as three dots or as
            // one character.
            EXPECT_FALSE(row.name.contains("...") || row.name.contains(u'…')) << row.name.toStdString();
            EXPECT_FALSE(seen.contains(row.keys)) << row.keys.toStdString();
            seen.append(row.keys);
        }
    }
    // Ctrl+C is the action copyToClipboard's; New Window's Ctrl+N no action has.
    EXPECT_FALSE(seen.contains("Ctrl+C"));
    const ShortcutSheet::Section* file = section(sections, "File Menu");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->rows.contains(ShortcutSheet::Row{"Ctrl+N", "New Window"}));
    EXPECT_TRUE(file->rows.contains(ShortcutSheet::Row{"Ctrl+O", "Open Folder"}));
}

TEST_F(ShortcutSheetTest, IsBuiltFromTheBindingsOfNow)
{
    // The preset gives this action two keys; setting a list afterwards replaces both of them.
    m_shortcuts.applyPreset(KeyboardPreset::emacs);
    EXPECT_EQ(keysOf(build(), "Quick Open"), "Ctrl+P / Alt+X");
    m_shortcuts.setShortcuts({*CustomKeyboardShortcut::fromQtKey(Qt::Key_F9, Qt::ShiftModifier)},
                             KeyboardAction::quickOpen);
    EXPECT_EQ(keysOf(build(), "Quick Open"), "Shift+F9");
    // Without keys the action loses its row altogether, and no menu section brings the name back.
    m_shortcuts.setShortcuts({}, KeyboardAction::quickOpen);
    EXPECT_EQ(keysOf(build(), "Quick Open"), "(missing)");
}

}  // namespace
