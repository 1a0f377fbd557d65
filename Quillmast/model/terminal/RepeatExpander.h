#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// libvterm 0.1 repeats the last character for REP (ESC "[" n "b") by
// stepping its width, which is zero when no character was printed since a
// reset, and then loops for ever. Output passes this filter on its way to
// libvterm: a REP becomes the last character written out n times (REP stops
// at the line's end, where the program counts it to end anyway).
class RepeatExpander
{
public:
    static constexpr int maxRepeat = 1024;

    // Hands the bytes to pass on to write, in order, as one or more runs.
    // What passes unchanged goes as runs of bytes itself, uncopied: output
    // without a REP is written in one run.
    void filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write);

private:
    class Runs;
    enum class State { ground, escape, count, sequence };
    // A sequence's arguments past these bytes are left out: no program
    // means that many.
    static constexpr qsizetype maxHeld = 64;

    void take(const char* byte, Runs& out);
    void hold(const char* byte);
    void passHeld(Runs& out);
    void repeat(Runs& out);
    void rememberRun(QByteArrayView run);
    void remember(char byte);

    State m_state = State::ground;
    // The sequence begun; "[" may follow the most other bytes can fill.
    char m_held[maxHeld + 1] = {};
    qsizetype m_heldSize = 0;
    // Where the held bytes lie in the bytes being filtered, one after
    // another; null when they must pass from m_held.
    const char* m_heldInInput = nullptr;
    qsizetype m_argumentsStart = 0;
    // A fixed buffer: this is remembered for every run printed.
    char m_lastCharacter[4] = {};
    qsizetype m_lastCharacterSize = 0;
};
