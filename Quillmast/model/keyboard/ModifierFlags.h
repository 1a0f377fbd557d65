#pragma once

#include <QtGlobal>
#include <qnamespace.h>

#include <iosfwd>

// The four modifier keys a binding can require, as stored bits independent of
// any toolkit. On this desktop command is Ctrl, option is Alt, control is
// Super (Meta) and shift is Shift, so all four stay distinct.
//
//     ModifierFlags flags = ModifierFlags::command | ModifierFlags::shift;
//     flags.contains(ModifierFlags::shift);  // true
//
// rawValue keeps every bit it is given, even ones no key sets, so a stored
// value reads back unchanged; equality compares the raw words.
struct ModifierFlags
{
    enum Flag : quint32 {
        command = 1,
        option = 2,
        control = 4,
        shift = 8,
    };

    quint32 rawValue = 0;

    constexpr ModifierFlags() = default;
    constexpr ModifierFlags(Flag flag)
        : rawValue(flag)
    {
    }
    static constexpr ModifierFlags fromRaw(quint32 rawValue)
    {
        ModifierFlags flags;
        flags.rawValue = rawValue;
        return flags;
    }

    // Ctrl, Alt, Meta and Shift become command, option, control and shift;
    // the keypad and every other modifier are ignored.
    static ModifierFlags fromQt(Qt::KeyboardModifiers modifiers);
    // The inverse of fromQt for the four members; other bits are dropped.
    Qt::KeyboardModifiers toQt() const;

    constexpr bool isEmpty() const { return rawValue == 0; }
    // Whether every bit of other is set here (a superset test).
    constexpr bool contains(ModifierFlags other) const
    {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isDisjoint(ModifierFlags other) const { return (rawValue & other.rawValue) == 0; }
    constexpr void insert(ModifierFlags other) { rawValue |= other.rawValue; }
    constexpr void remove(ModifierFlags other) { rawValue &= ~other.rawValue; }

    friend constexpr bool operator==(ModifierFlags a, ModifierFlags b) = default;
    friend constexpr ModifierFlags operator|(ModifierFlags a, ModifierFlags b)
    {
        return fromRaw(a.rawValue | b.rawValue);
    }
    friend constexpr ModifierFlags operator|(Flag a, Flag b) { return fromRaw(quint32(a) | quint32(b)); }
    friend constexpr ModifierFlags operator&(ModifierFlags a, ModifierFlags b)
    {
        return fromRaw(a.rawValue & b.rawValue);
    }
    friend constexpr ModifierFlags operator^(ModifierFlags a, ModifierFlags b)
    {
        return fromRaw(a.rawValue ^ b.rawValue);
    }
    // The bits of a that b does not have.
    friend constexpr ModifierFlags operator-(ModifierFlags a, ModifierFlags b)
    {
        return fromRaw(a.rawValue & ~b.rawValue);
    }
};

void PrintTo(ModifierFlags flags, std::ostream* os);
