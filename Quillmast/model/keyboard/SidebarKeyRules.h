#pragma once

#include <optional>

class KeyboardShortcutSettings;
struct CustomKeyboardShortcut;

// What a key does in the sidebar's outline. The user's shortcuts of moving
// down and up, jumping to the top and bottom, and clearing the filter come
// first; then J, K, Return and Enter, Tab and Escape by their key (Shift
// ignored), unless Ctrl, Alt or Super is held. Every other key goes to the
// outline's own handling.
enum class SidebarKeyAction {
    moveDown,
    moveUp,
    jumpToTop,
    jumpToBottom,
    exitFocus,
    activateRow,
    standard,
};

namespace SidebarKeyRules {

// pressed is none for a key the shortcut table does not know.
SidebarKeyAction action(const KeyboardShortcutSettings& shortcuts,
                        const std::optional<CustomKeyboardShortcut>& pressed);

}  // namespace SidebarKeyRules
