#include "Quillmast/model/terminal/RepeatExpander.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char kEsc = '\x1b';
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';
// A sequence's arguments past these bytes are left out: no program means
// that many.
constexpr qsizetype kMaxHeld = 64;

bool isControl(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return (value < 0x20 && byte != kCancel && byte != kSubstitute) || value == 0x7f;
}

int firstArgument(const QByteArray& arguments)
{
    int value = 0;
    for (const char digit : arguments) {
        if (digit < '0' || digit > '9')
            break;
        value = std::min(value * 10 + (digit - '0'), 1'000'000);
    }
    return value;
}

}  // namespace

void RepeatExpander::filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write)
{
    // Plain output, the bulk of what a terminal reads, passes as it came:
    // only a run up to the next ESC is scanned for its last character.
    QByteArray out;
    qsizetype index = 0;
    while (index < bytes.size()) {
        if (m_state != State::ground) {
            take(bytes[index++], out);
            continue;
        }
        const qsizetype escape = bytes.indexOf(kEsc, index);
        const qsizetype end = escape < 0 ? bytes.size() : escape;
        for (qsizetype at = index; at < end; ++at)
            remember(bytes[at]);
        if (escape < 0 && out.isEmpty()) {
            write(bytes.sliced(index));
            return;
        }
        out.append(bytes.sliced(index, end - index));
        if (escape >= 0)
            take(bytes[escape], out);
        index = end + 1;
    }
    if (!out.isEmpty())
        write(out);
}

void RepeatExpander::take(char byte, QByteArray& out)
{
    // ESC cancels a sequence begun: libvterm would drop what is held too.
    if (byte == kEsc) {
        m_held = QByteArray(1, byte);
        m_state = State::escape;
        return;
    }
    // Controls inside a sequence act at once and leave it going on.
    if (m_state != State::ground && isControl(byte)) {
        out.append(byte);
        return;
    }
    switch (m_state) {
    case State::ground:
        remember(byte);
        out.append(byte);
        return;
    case State::escape:
        if (byte == '[') {
            m_held.append(byte);
            m_argumentsStart = m_held.size();
            m_state = State::count;
            return;
        }
        // libvterm skips other bytes after ESC and may still read ESC ... "["
        // as CSI; so may intermediates (0x20-0x2f), as far as this can tell.
        if (byte == kCancel || byte == kSubstitute || static_cast<unsigned char>(byte) >= 0x80
            || (byte >= 0x20 && byte <= 0x2f)) {
            if (m_held.size() < kMaxHeld)
                m_held.append(byte);
            return;
        }
        m_state = State::ground;
        break;
    case State::count:
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ':') {
            if (m_held.size() < kMaxHeld)
                m_held.append(byte);
            return;
        }
        if (byte == 'b') {
            const int count = std::clamp(firstArgument(m_held.mid(m_argumentsStart)), 1, maxRepeat);
            for (int i = 0; i < count; ++i)
                out.append(m_lastCharacter, m_lastCharacterSize);
            m_held.clear();
            m_state = State::ground;
            return;
        }
        m_state = State::sequence;
        [[fallthrough]];
    case State::sequence:
        // A final byte ends the sequence; CAN and SUB abandon it.
        if ((byte >= 0x40 && byte <= 0x7e) || byte == kCancel || byte == kSubstitute)
            m_state = State::ground;
        break;
    }
    out.append(std::exchange(m_held, QByteArray()));
    out.append(byte);
}

// The last printable character as its UTF-8 bytes.
void RepeatExpander::remember(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if ((value >= 0x20 && value < 0x7f) || value >= 0xc0) {
        m_lastCharacter[0] = byte;
        m_lastCharacterSize = 1;
    } else if (value >= 0x80 && m_lastCharacterSize > 0 && m_lastCharacterSize < 4) {
        m_lastCharacter[m_lastCharacterSize++] = byte;
    }
}
