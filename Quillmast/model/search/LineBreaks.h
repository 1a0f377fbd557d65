#pragma once

#include <QChar>

// Search reads lines as the platform's newline set ends them: each of
// U+000A to U+000D, U+0085, U+2028 and U+2029 ends one, so CR LF ends two.
inline bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
