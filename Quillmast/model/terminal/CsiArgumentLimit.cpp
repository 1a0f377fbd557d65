#include "Quillmast/model/terminal/CsiArgumentLimit.h"

namespace {

constexpr char kEsc = '\x1b';
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';

}  // namespace

void CsiArgumentLimit::filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write)
{
    qsizetype runStart = 0;
    for (qsizetype index = 0; index < bytes.size(); ++index) {
        // Plain output holds nothing to leave out: on to the next ESC.
        if (m_state == State::ground) {
            index = bytes.indexOf(kEsc, index);
            if (index < 0)
                break;
        }
        if (keeps(bytes[index]))
            continue;
        if (index > runStart)
            write(bytes.sliced(runStart, index - runStart));
        runStart = index + 1;
    }
    if (bytes.size() > runStart)
        write(bytes.sliced(runStart));
}

bool CsiArgumentLimit::keeps(char byte)
{
    if (byte == kEsc) {
        m_state = State::escape;
        return true;
    }
    switch (m_state) {
    case State::ground: return true;
    case State::escape:
        // libvterm skips controls and bytes past ASCII after ESC and may
        // still read ESC ... "[" as the start of a control sequence; so may
        // intermediates, as far as this filter can tell.
        if (static_cast<unsigned char>(byte) < 0x30 || static_cast<unsigned char>(byte) >= 0x7f)
            return true;
        m_state = byte == '[' ? State::arguments : State::ground;
        m_separators = 0;
        return true;
    case State::arguments:
        if (byte == ';' || byte == ':')
            return ++m_separators <= maxSeparators;
        // A final byte ends the sequence; CAN and SUB abandon it.
        if ((byte >= 0x40 && byte <= 0x7e) || byte == kCancel || byte == kSubstitute)
            m_state = State::ground;
        return true;
    }
    return true;
}
