// Feeds arbitrary bytes, as the stored keyboard shortcut overrides, to their
// reader. A table it reads writes back to data that reads as the same
// table; data it refuses loads no overrides and stays stored as it is.

#include "Quillmast/model/keyboard/KeyboardPreset.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The built-in table and a preset's overrides, as the settings would store them.
    KeyboardShortcutTable preset;
    for (const auto& [action, shortcuts] :
         DefaultKeyboardShortcuts::presetOverrides(allKeyboardPresets().back()))
        preset.insert(action, shortcuts);
    writeFuzzSeeds({KeyboardShortcutSettings::encode(DefaultKeyboardShortcuts::table()),
                    KeyboardShortcutSettings::encode(preset),
                    QByteArrayLiteral(R"([")") + toRaw(allKeyboardActions().first()).toUtf8()
                        + QByteArrayLiteral(R"(",[{"keyCode":65535.5,"modifiers":-1,"sequence":null}]])"),
                    QByteArrayLiteral(R"(["noSuchAction",[]])")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<KeyboardShortcutTable> table
        = KeyboardShortcutSettings::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!table)
        return 0;
    const QByteArray written = KeyboardShortcutSettings::encode(*table);
    const std::optional<KeyboardShortcutTable> again = KeyboardShortcutSettings::decode(written);
    if (!again || KeyboardShortcutSettings::encode(*again) != written)
        std::abort();
    return 0;
}
