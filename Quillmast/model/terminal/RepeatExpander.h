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
    void filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write);

private:
    enum class State { ground, escape, count, sequence };

    void take(char byte, QByteArray& out);
    void remember(char byte);

    State m_state = State::ground;
    QByteArray m_held;
    qsizetype m_argumentsStart = 0;
    // A fixed buffer: this is remembered for every byte printed.
    char m_lastCharacter[4] = {};
    qsizetype m_lastCharacterSize = 0;
};
