/*
 * Builds the cheat sheet in two passes that share one set of key texts. actionSections goes first
 * and records the text of each key bound to an action; collectMenuRows then walks every main menu
 * and adds only keys whose text is not yet in the set. The order of the passes decides who lists a
 * shared key: the action does, and the menu item is left out.
 */
#include "Quillmast/model/palette/ShortcutSheet.h"

#include "Quillmast/model/keyboard/KeyboardShortcutFormatter.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/menu/MainMenuLayout.h"
#include "Quillmast/model/menu/MenuKeyEquivalents.h"

#include <QHash>
#include <QSet>

QList<ShortcutSheet::Section> ShortcutSheet::build(const KeyboardShortcutSettings& shortcuts,
                                                   const QList<MenuEntry>& menus)
{
    QSet<QString> shown;
    QList<Section> sections = actionSections(shortcuts, shown);
    // The keys the menu really holds: where two items asked for one key, only the first has it.
    const QHash<const MenuEntry*, QKeyCombination> keys
        = MenuKeyEquivalents::assign(MainMenuLayout::keyOrder(menus), shortcuts);
    for (const MenuEntry& menu : menus) {
        // A top-level entry that is no submenu gets no section, even if it holds a key.
        if (!menu.isSubmenu())
            continue;
        QList<Row> rows;
        collectMenuRows(menu.children, keys, shown, rows);
        if (!rows.isEmpty())
            sections.append(
                {(menu.title.isEmpty() ? QStringLiteral("Quillmast") : menu.title) + QStringLiteral(" Menu"),
                 rows});
    }
    return sections;
}

QList<ShortcutSheet::Section> ShortcutSheet::actionSections(const KeyboardShortcutSettings& shortcuts,
                                                            QSet<QString>& shown)
{
    QHash<QString, QList<Row>> byCategory;
    for (const KeyboardAction action : allKeyboardActions()) {
        const QList<CustomKeyboardShortcut> bound = shortcuts.shortcuts(action);
        // Unbound actions are left out, so a category without a bound action gets no section.
        if (bound.isEmpty())
            continue;
        QStringList texts;
        for (const CustomKeyboardShortcut& shortcut : bound) {
            texts.append(shortcut.displayString());
            shown.insert(texts.last());
        }
        // An action with several keys stays one row, its texts joined as "A / B", while each text
        // was recorded separately in shown.
        byCategory[category(action)].append({texts.join(QStringLiteral(" / ")), displayName(action)});
    }
    QList<Section> sections;
    // The hash has no useful order, so the sections follow the category list; a category missing
    // from that list would not be shown.
    for (const QString& title : keyboardActionCategories()) {
        if (byCategory.contains(title))
            sections.append({title, byCategory.value(title)});
    }
    return sections;
}

void ShortcutSheet::collectMenuRows(const QList<MenuEntry>& entries,
                                    const QHash<const MenuEntry*, QKeyCombination>& keys,
                                    QSet<QString>& shown, QList<Row>& rows)
{
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            // Nested submenus add to the same rows, so their items appear under the top-level
            // menu's section.
            collectMenuRows(entry.children, keys, shown, rows);
            continue;
        }
        // Looked up by address: entries must be the very objects build() passed to assign, as a
        // copy would not be found.
        const auto key = keys.constFind(&entry);
        if (key == keys.cend())
            continue;
        const auto chord = CustomKeyboardShortcut::fromQtKey(key->key(), key->keyboardModifiers());
        if (!chord)
            continue;
        // A plain or shifted character types text; it is no shortcut worth listing.
        const bool chorded = !chord->modifiers.isDisjoint(ModifierFlags::command | ModifierFlags::option
                                                          | ModifierFlags::control);
        // Shift does not count as a chord. A bare key whose name is longer than one character is
        // still listed.
        if (!chorded && KeyboardShortcutFormatter::keyName(chord->keyCode).size() == 1)
            continue;
        const QString text = chord->displayString();
        if (shown.contains(text))
            continue;
        // Recorded at once, so a later item or menu with the same key text is skipped too.
        shown.insert(text);
        QString title = entry.title;
        // Both spellings of the ellipsis go, so "Open…" and "Open..." each read "Open".
        title.remove(QStringLiteral("…")).remove(QStringLiteral("..."));
        rows.append({text, title});
    }
}
