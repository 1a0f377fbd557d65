#pragma once

#include <QByteArrayView>

#include <functional>

// Output passes this filter on its way to libvterm, whose UTF-8 decoder
// (0.1) goes wrong on ill-formed input: a lead byte waits across ASCII,
// controls and escape sequences for its continuation, and a C1 control it
// decodes (U+0080 to U+009F) is printed as a character one column wide to
// the left, moving the cursor back, past the first column when there are
// enough of them. So libvterm gets well-formed UTF-8 only: each ill-formed
// part becomes U+FFFD, as the Unicode standard replaces maximal subparts,
// and C1 controls are left out, as a UTF-8 terminal does not act on them.
// Pieces may be cut anywhere; a character cut off waits for the next piece.
class Utf8Sanitizer
{
public:
    // Hands the bytes to pass on to write, in order, as runs.
    void filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write);

private:
    // The character being read: its first byte, the bytes still to come,
    // and those of it that came in earlier pieces.
    quint8 m_lead = 0;
    int m_needed = 0;
    int m_seen = 0;
    char m_held[3] = {};
    int m_heldSize = 0;
};
