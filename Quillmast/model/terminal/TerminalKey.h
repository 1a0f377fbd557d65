#pragma once

#include <QByteArray>
#include <QString>

// A key sent to a shell as the bytes an xterm sends for it.
struct TerminalKey
{
    enum class Kind {
        ctrl,
        alt,
        up,
        down,
        left,
        right,
        home,
        end,
        pageUp,
        pageDown,
        tab,
        enter,
        backspace,
        deleteKey,
        escape,
        insert,
        f1,
        f2,
        f3,
        f4,
        f5,
        f6,
        f7,
        f8,
        f9,
        f10,
        f11,
        f12,
        shiftTab,
    };

    Kind kind;
    // The character of ctrl and alt keys.
    QString character;

    static TerminalKey ctrl(const QString& character) { return {Kind::ctrl, character}; }
    static TerminalKey alt(const QString& character) { return {Kind::alt, character}; }
    static TerminalKey key(Kind kind) { return {kind, {}}; }

    // Empty for a ctrl key whose upper-case character is not ASCII or lies
    // below "@": such chords have no control character.
    QByteArray escapeSequence() const;
};
