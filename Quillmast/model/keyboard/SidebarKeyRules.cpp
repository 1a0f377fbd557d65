/*
 * Translates a sidebar key press into an action by trying the user's bindings first and built-in
 * keys second. A press that gets through both stages yields standard, as does an absent one.
 * Nothing is run or stored here; the caller acts on the answer.
 */
#include "Quillmast/model/keyboard/SidebarKeyRules.h"

#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"
#include "Quillmast/model/keyboard/KeyboardShortcutSettings.h"
#include "Quillmast/model/keyboard/UsKeyCode.h"

using namespace UsKeyCode;

namespace SidebarKeyRules {

SidebarKeyAction action(const KeyboardShortcutSettings& shortcuts,
                        const std::optional<CustomKeyboardShortcut>& pressed)
{
    if (!pressed)
        return SidebarKeyAction::standard;
    // Order decides ties: a chord bound to both moveDown and moveUp gives moveDown. Clearing the
    // filter means leaving the sidebar here.
    const std::pair<KeyboardAction, SidebarKeyAction> bound[] = {
        {KeyboardAction::moveDown, SidebarKeyAction::moveDown},
        {KeyboardAction::moveUp, SidebarKeyAction::moveUp},
        {KeyboardAction::jumpToTop, SidebarKeyAction::jumpToTop},
        {KeyboardAction::jumpToBottom, SidebarKeyAction::jumpToBottom},
        {KeyboardAction::clearFilter, SidebarKeyAction::exitFocus},
    };
    for (const auto& [keyboardAction, sidebarAction] : bound) {
        if (shortcuts.matches(*pressed, keyboardAction))
            return sidebarAction;
    }
    // Tested after the bindings, so a bound chord with command held still works, while an unbound
    // one never reaches the plain keys.
    const ModifierFlags held = pressed->modifiers;
    if (held.contains(ModifierFlags::command) || held.contains(ModifierFlags::option)
        || held.contains(ModifierFlags::control))
        return SidebarKeyAction::standard;
    switch (pressed->keyCode) {
    case kReturn:
    case kKeypadEnter: return SidebarKeyAction::activateRow;
    case kJ: return SidebarKeyAction::moveDown;
    case kK: return SidebarKeyAction::moveUp;
    case kTab:
    case kEscape: return SidebarKeyAction::exitFocus;
    default: return SidebarKeyAction::standard;
    }
}

}  // namespace SidebarKeyRules
