// The whole main menu as the user meets it, item by item: what each item
// says, what it runs, the key it shows under every keyboard preset, and the
// marks it carries. The record was taken once from the menus as they stood
// and pins them while their data moves.

#include "tests/Quillmast/ui/menu/MainMenuRecord.h"
#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/menu/MenuKeyEquivalents.h"
#include "TessalCore/platform/UserDefaults.h"
#include "TessalCore/runtime/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QKeySequence>

#include <gtest/gtest.h>

namespace mainMenuRecordTest {

namespace {

QString keyText(QKeyCombination key)
{
    // Portable text does not change with the platform or the user's language, so the record reads
    // the same wherever the test runs.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString keysText(const QList<QKeyCombination>& keys)
{
    QStringList texts;
    for (const QKeyCombination& key : keys)
        texts.append(keyText(key));
    return texts.join(QLatin1Char(','));
}

// The key each item shows, per preset: the built-in table first, then each
// preset as the user applies it.
class ShownKeys
{
public:
    // Both tables are keyed by the address of an entry, so the menus passed in must stay alive and
    // unchanged for as long as the keys are looked up.
    ShownKeys(const QList<MenuEntry>& menus, const QString& folder)
    {
        const QList<const MenuEntry*> order = MainMenuLayout::keyOrder(menus);
        // The settings start from a defaults file in the test's own folder, which keeps the
        // shortcuts of whoever runs the test out of the record.
        UserDefaults defaults(folder + QStringLiteral("/defaults.json"));
        NotificationCenter center;
        KeyboardShortcutSettings settings(defaults, center);
        // The built-in keys must be taken before the loop, because applyPreset changes the same
        // settings object. The extra keys are worked out against this first table only, so the
        // presets have no part in them.
        m_keys.append(MenuKeyEquivalents::assign(order, settings));
        m_extras = MenuKeyEquivalents::assignExtras(order, m_keys.first());
        for (const KeyboardPreset preset : allKeyboardPresets()) {
            settings.applyPreset(preset);
            m_keys.append(MenuKeyEquivalents::assign(order, settings));
        }
    }

    // An entry without a key still gets an empty slot, so a key's position tells its preset: a key
    // in the third preset slot alone reads //X///.
    QString of(const MenuEntry* entry) const
    {
        QStringList texts;
        for (const auto& keys : m_keys) {
            const auto found = keys.constFind(entry);
            texts.append(found == keys.cend() ? QString() : keyText(*found));
        }
        return texts.join(QLatin1Char('/'));
    }
    QString extrasOf(const MenuEntry* entry) const { return keysText(m_extras.value(entry)); }

private:
    // Index 0 is the built-in table; index n is the nth preset of allKeyboardPresets.
    QList<QHash<const MenuEntry*, QKeyCombination>> m_keys;
    QHash<const MenuEntry*, QList<QKeyCombination>> m_extras;
};

// Walks the menus depth first, a submenu's title row before its children, two spaces deeper per
// level. The entries must be the very ones the keys were built from.
void record(const QList<MenuEntry>& entries, const ShownKeys& keys, int depth, QStringList& into)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    // Taken by reference, since &entry is the lookup key below; a copy would have another address
    // and show no keys.
    for (const MenuEntry& entry : entries) {
        if (entry.isSeparator()) {
            into.append(indent + QStringLiteral("-"));
            continue;
        }
        if (entry.isSubmenu()) {
            into.append(indent + QStringLiteral("> ") + entry.title);
            record(entry.children, keys, depth + 1, into);
            continue;
        }
        // The marks are added in a fixed order, so an item with the first two always reads
        // "checkable,checked".
        QStringList marks;
        if (entry.checkable)
            marks.append(QStringLiteral("checkable"));
        if (entry.initiallyChecked)
            marks.append(QStringLiteral("checked"));
        if (entry.applicationItem)
            marks.append(QStringLiteral("application"));
        // All eight fields are written even when empty, which keeps each one in its column.
        const QStringList fields{entry.title,
                                 entry.command ? toRaw(*entry.command) : QString(),
                                 entry.representedObject,
                                 entry.fixedKey ? keyText(*entry.fixedKey) : QString(),
                                 entry.shortcutAction ? toRaw(*entry.shortcutAction) : QString(),
                                 keys.of(&entry),
                                 keys.extrasOf(&entry),
                                 marks.join(QLatin1Char(','))};
        QString line = indent + fields.join(QStringLiteral(" | "));
        // Without marks the joined row ends in "| ", and the last space is cut so that the record
        // needs no invisible trailing blanks.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        into.append(line);
    }
}

TEST(MainMenuRecordTest, EveryMenuShowsTheRecordedItemsKeysAndMarksInTheRecordedOrder)
{
    test::TempDir dir;
    // The themes are given by hand, so the Theme submenu does not depend on which themes are built
    // in.
    const QList<MenuEntry> menus = MainMenuLayout::menus({{"modern", "Modern"}, {"paper", "Paper"}});
    QStringList lines;
    record(menus, ShownKeys(menus, dir.path()), 0, lines);

    const QStringList expected = test::mainMenuRecord();
    // Runs to the longer list. value() gives an empty string past the end, so a missing or surplus
    // row is reported instead of read out of bounds, and EXPECT lets the loop go on to list every
    // difference.
    for (qsizetype i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines.value(i), expected.value(i)) << "line " << i + 1;
}

}  // namespace

}  // namespace mainMenuRecordTest
