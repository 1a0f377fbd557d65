#pragma once

#include "Quillmast/model/keyboard/dispatch/KeyPress.h"

#include <optional>

class QKeyEvent;

// Reads a Qt key press as the key dispatcher's KeyPress: the key's virtual
// code through the one Qt-key table, its modifiers, and the text it typed.
class KeyEventTranslator
{
public:
    // None for a modifier key pressed alone.
    static std::optional<KeyPress> translate(const QKeyEvent& event);

private:
    static QString typedText(const QKeyEvent& event);
    static QString unmodifiedText(const QKeyEvent& event, quint16 keyCode);
};
