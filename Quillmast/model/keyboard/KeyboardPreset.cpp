/*
 * Gives each preset its id, title and description, and turns an id back into a preset. The reverse
 * lookup walks allKeyboardPresets() and compares toRaw(), so it needs no table of its own. A new
 * preset needs an entry in that list and a case in each of the three switches.
 */
#include "Quillmast/model/keyboard/KeyboardPreset.h"

#include <ostream>

const QList<KeyboardPreset>& allKeyboardPresets()
{
    // A preset left out of this list could not be found by its id, because keyboardPresetFromRaw()
    // searches nothing else.
    static const QList<KeyboardPreset> presets{
        KeyboardPreset::orthodox, KeyboardPreset::macOS,           KeyboardPreset::vim,
        KeyboardPreset::emacs,    KeyboardPreset::ledgerCommander,
    };
    return presets;
}

QString toRaw(KeyboardPreset preset)
{
    // The ids are literals, so renaming an enumerator does not alter them. Changing a literal
    // would make text saved with the former id resolve to none.
    switch (preset) {
    case KeyboardPreset::orthodox: return QStringLiteral("orthodox");
    case KeyboardPreset::macOS: return QStringLiteral("macOS");
    case KeyboardPreset::vim: return QStringLiteral("vim");
    case KeyboardPreset::emacs: return QStringLiteral("emacs");
    case KeyboardPreset::ledgerCommander: return QStringLiteral("ledgerCommander");
    }
    Q_UNREACHABLE();
}

std::optional<KeyboardPreset> keyboardPresetFromRaw(const QString& raw)
{
    for (const KeyboardPreset preset : allKeyboardPresets()) {
        // The comparison is exact and case-sensitive: "macos" does not find "macOS".
        if (toRaw(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

QString displayName(KeyboardPreset preset)
{
    // These are titles for people and are not parsed back. Two of them mention Ledger Commander,
    // so only the id tells those presets apart reliably.
    switch (preset) {
    case KeyboardPreset::orthodox: return QStringLiteral("Orthodox (Ledger Commander)");
    case KeyboardPreset::macOS: return QStringLiteral("macOS (Finder-style)");
    case KeyboardPreset::vim: return QStringLiteral("Vim (modal)");
    case KeyboardPreset::emacs: return QStringLiteral("Emacs");
    case KeyboardPreset::ledgerCommander: return QStringLiteral("Ledger Commander");
    }
    Q_UNREACHABLE();
}

QString description(KeyboardPreset preset)
{
    // The texts are written by hand and name the chords as they stand after the reserved-chord
    // pass: emacsOverrides() lists Super+P for moveUp, yet the text says Alt+P. A change to the
    // overrides or to the replacements needs a matching edit here.
    switch (preset) {
    case KeyboardPreset::orthodox:
        return QStringLiteral(
            "Vim hjkl + arrow keys, F2/F3/F4/F5/F6/F7/F8 for rename/view/edit/copy/move/mkdir/delete.");
    case KeyboardPreset::macOS:
        return QStringLiteral(
            "Arrow keys only (no hjkl). Ctrl+C / Ctrl+V / Ctrl+X copy/paste/cut between panes. "
            "Ctrl+Backspace to delete.");
    case KeyboardPreset::vim:
        return QStringLiteral(
            "Everything in Orthodox plus Vim verbs: y copy, p paste, d delete (single-key, no modifier).");
    case KeyboardPreset::emacs:
        return QStringLiteral(
            "Emacs keys: Alt+P/Alt+N move, Super+B parent, Super+F open, Super+W/Alt+W/Super+Y "
            "cut/copy/paste, Alt+S/Super+R search, Ctrl+Alt+Space mark, Super+G cancel, plus Super+X chords "
            "(Super+X Super+F go to path, Super+X O switch pane, Super+X K close tab).");
    case KeyboardPreset::ledgerCommander:
        // Alt+D, Alt+S, Ctrl+Tab and Alt+Up are substitutes for Super+D, Super+S, Super+Tab and
        // Super+Page Up in the override list.
        return QStringLiteral(
            "Orthodox plus Ledger Commander's own keys: Super+R reread, Alt+D hotlist, Super+U swap "
            "panels, "
            "Super+T/Super+W tabs, Ctrl+Tab next tab, Super+Q Quick Look, Alt+S quick filter, Alt+F7 "
            "search, "
            "Shift+F6 rename, Shift+F5 copy as, Alt+F5 pack, Alt+F9 unpack, Alt+Return properties, "
            "Super+\\ root, Alt+Up parent.");
    }
    Q_UNREACHABLE();
}

// Lets GoogleTest show the id in a failed assertion instead of the enumerator's number.
void PrintTo(KeyboardPreset preset, std::ostream* os)
{
    *os << toRaw(preset).toStdString();
}
