/*
 * Turns a key into the bytes written to the shell. Ctrl keys are computed from their character,
 * alt keys put ESC before it, and the remaining kinds map to fixed sequences.
 */
#include "Quillmast/model/terminal/TerminalKey.h"

namespace {

QByteArray controlCharacter(const QString& character)
{
    // Upper case first, so "c" and "C" both become 67 and give byte 3.
    const QString upper = character.toUpper();
    if (upper.isEmpty())
        return {};
    const char16_t code = upper.front().unicode();
    if (code < 64 || code > 127)
        return {};
    // Built with an explicit length because "@" gives a zero byte, which must still count as one
    // byte of output.
    return QByteArray(1, char(code - 64));
}

} // namespace

QByteArray TerminalKey::escapeSequence() const
{
    switch (kind) {
    case Kind::ctrl: return controlCharacter(character);
    case Kind::alt: return "\x1b" + character.toUtf8();
    case Kind::up: return "\x1b[A";
    case Kind::down: return "\x1b[B";
    case Kind::right: return "\x1b[C";
    case Kind::left: return "\x1b[D";
    case Kind::home: return "\x1b[H";
    case Kind::end: return "\x1b[F";
    case Kind::pageUp: return "\x1b[5~";
    case Kind::pageDown: return "\x1b[6~";
    case Kind::tab: return "\t";
    case Kind::enter: return "\r";
    case Kind::backspace: return "\x7f";
    case Kind::deleteKey: return "\x1b[3~";
    case Kind::escape: return "\x1b";
    case Kind::insert: return "\x1b[2~";
    case Kind::f1: return "\x1bOP";
    case Kind::f2: return "\x1bOQ";
    case Kind::f3: return "\x1bOR";
    case Kind::f4: return "\x1bOS";
    case Kind::f5: return "\x1b[15~";
    case Kind::f6: return "\x1b[17~";
    case Kind::f7: return "\x1b[18~";
    case Kind::f8: return "\x1b[19~";
    case Kind::f9: return "\x1b[20~";
    case Kind::f10: return "\x1b[21~";
    case Kind::f11: return "\x1b[23~";
    case Kind::f12: return "\x1b[24~";
    case Kind::shiftTab: return "\x1b[Z";
    }
    // Reached only when kind holds no listed value; without a default label, compilers can warn
    // about an unhandled kind.
    return {};
}
