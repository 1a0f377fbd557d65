/*
 * Converts between Qt's modifier set and the stored bits, one modifier at a time, so neither side
 * depends on the other's numeric values.
 */
#include "Quillmast/model/keyboard/ModifierFlags.h"

#include <ostream>

ModifierFlags ModifierFlags::fromQt(Qt::KeyboardModifiers modifiers)
{
    ModifierFlags flags;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags.insert(command);
    if (modifiers.testFlag(Qt::AltModifier))
        flags.insert(option);
    if (modifiers.testFlag(Qt::MetaModifier))
        flags.insert(control);
    // Ctrl with Shift ends up as 1 | 8 = 9.
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags.insert(shift);
    return flags;
}

Qt::KeyboardModifiers ModifierFlags::toQt() const
{
    // Starts empty and sets just these four, so the keypad flag is never part of the result.
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, contains(command));
    modifiers.setFlag(Qt::AltModifier, contains(option));
    modifiers.setFlag(Qt::MetaModifier, contains(control));
    modifiers.setFlag(Qt::ShiftModifier, contains(shift));
    return modifiers;
}

void PrintTo(ModifierFlags flags, std::ostream* os)
{
    *os << "ModifierFlags(" << flags.rawValue << ')';
}
