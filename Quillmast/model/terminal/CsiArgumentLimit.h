#pragma once

#include <QByteArrayView>

#include <functional>

// libvterm 0.1 keeps a control sequence's arguments in an array of 16 and
// does not bound it: a program printing ESC "[" with sixteen or more ";" or
// ":" writes past it into the parser's own state. Output passes this filter
// on its way to libvterm; separators past the last argument it can hold are
// left out, so such a sequence reaches it with its first 16 arguments.
class CsiArgumentLimit
{
public:
    static constexpr int maxSeparators = 15;

    // Hands the bytes to keep to write, in order, as one or more runs.
    void filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write);

private:
    enum class State { ground, escape, arguments };

    bool keeps(char byte);

    State m_state = State::ground;
    int m_separators = 0;
};
