#pragma once

#include <QList>
#include <QString>

#include <iosfwd>
#include <optional>

// The five ready-made keyboard layouts the user can choose from. Applying one
// rewrites the user's overrides (KeyboardShortcutSettings::applyPreset); the
// built-in defaults never change.
enum class KeyboardPreset {
    orthodox,
    macOS,
    vim,
    emacs,
    ledgerCommander,
};

// The five presets in the order the chooser lists them.
const QList<KeyboardPreset>& allKeyboardPresets();

// The value stored under "keyboardPreset", such as "ledgerCommander".
QString toRaw(KeyboardPreset preset);
// Exact match of a raw value; none for any other text (even "Vim").
std::optional<KeyboardPreset> keyboardPresetFromRaw(const QString& raw);
// "Orthodox (Ledger Commander)", "macOS (Finder-style)" ...
QString displayName(KeyboardPreset preset);
// The line shown under the chooser, with keys written as this desktop
// writes them ("Super+P/Super+N move").
QString description(KeyboardPreset preset);

void PrintTo(KeyboardPreset preset, std::ostream* os);
