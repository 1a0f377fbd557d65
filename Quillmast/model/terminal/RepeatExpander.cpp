#include "Quillmast/model/terminal/RepeatExpander.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char kEsc = '\x1b';
constexpr char kCancel = '\x18';
constexpr char kSubstitute = '\x1a';

bool isControl(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return (value < 0x20 && byte != kCancel && byte != kSubstitute) || value == 0x7f;
}

// A printable ASCII character or the first byte of a longer UTF-8 one.
bool startsCharacter(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return (value >= 0x20 && value < 0x7f) || value >= 0xc0;
}

int firstArgument(QByteArrayView arguments)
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

// The runs handed on: bytes of the input that follow the previous ones
// lengthen the run waiting, so a chunk of output without a REP is written
// as one run of the chunk itself. Anything else is written at once.
class RepeatExpander::Runs
{
public:
    explicit Runs(const std::function<void(QByteArrayView)>& write)
        : m_write(write)
    {
    }

    void appendInput(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        if (!m_waiting.isEmpty() && m_waiting.data() + m_waiting.size() == bytes.data()) {
            m_waiting = QByteArrayView(m_waiting.data(), m_waiting.size() + bytes.size());
            return;
        }
        flush();
        m_waiting = bytes;
    }

    void writeNow(QByteArrayView bytes)
    {
        flush();
        if (!bytes.isEmpty())
            m_write(bytes);
    }

    void flush()
    {
        if (!m_waiting.isEmpty())
            m_write(std::exchange(m_waiting, QByteArrayView()));
    }

private:
    const std::function<void(QByteArrayView)>& m_write;
    QByteArrayView m_waiting;
};

void RepeatExpander::filter(QByteArrayView bytes, const std::function<void(QByteArrayView)>& write)
{
    Runs out(write);
    // Held bytes of an earlier call lie in m_held only.
    m_heldInInput = nullptr;
    qsizetype index = 0;
    while (index < bytes.size()) {
        if (m_state != State::ground) {
            take(bytes.data() + index++, out);
            continue;
        }
        // Plain output, the bulk of what a terminal reads, passes as it
        // came: only its last character is looked for.
        const qsizetype escape = bytes.indexOf(kEsc, index);
        const qsizetype end = escape < 0 ? bytes.size() : escape;
        const QByteArrayView run = bytes.sliced(index, end - index);
        rememberRun(run);
        out.appendInput(run);
        if (escape >= 0)
            take(bytes.data() + escape, out);
        index = end + 1;
    }
    out.flush();
}

void RepeatExpander::take(const char* at, Runs& out)
{
    const char byte = *at;
    // ESC cancels a sequence begun: libvterm would drop what is held too.
    if (byte == kEsc) {
        m_held[0] = byte;
        m_heldSize = 1;
        m_heldInInput = at;
        m_state = State::escape;
        return;
    }
    // Controls inside a sequence act at once and leave it going on.
    if (isControl(byte)) {
        out.appendInput(QByteArrayView(at, 1));
        m_heldInInput = nullptr;
        return;
    }
    switch (m_state) {
    case State::ground: break;
    case State::escape:
        if (byte == '[') {
            m_held[m_heldSize++] = byte;
            m_argumentsStart = m_heldSize;
            m_state = State::count;
            return;
        }
        // libvterm skips other bytes after ESC and may still read ESC ... "["
        // as CSI; so may intermediates (0x20-0x2f), as far as this can tell.
        if (byte == kCancel || byte == kSubstitute || static_cast<unsigned char>(byte) >= 0x80
            || (byte >= 0x20 && byte <= 0x2f)) {
            hold(at);
            return;
        }
        m_state = State::ground;
        break;
    case State::count:
        if ((byte >= '0' && byte <= '9') || byte == ';' || byte == ':') {
            hold(at);
            return;
        }
        if (byte == 'b') {
            repeat(out);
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
    passHeld(out);
    out.appendInput(QByteArrayView(at, 1));
}

void RepeatExpander::hold(const char* at)
{
    if (m_heldSize < maxHeld)
        m_held[m_heldSize++] = *at;
    else
        m_heldInInput = nullptr;
}

void RepeatExpander::passHeld(Runs& out)
{
    const QByteArrayView held(m_heldInInput ? m_heldInInput : m_held, m_heldSize);
    if (m_heldInInput)
        out.appendInput(held);
    else
        out.writeNow(held);
    m_heldSize = 0;
    m_heldInInput = nullptr;
}

void RepeatExpander::repeat(Runs& out)
{
    const QByteArrayView arguments(m_held + m_argumentsStart, m_heldSize - m_argumentsStart);
    const int count = std::clamp(firstArgument(arguments), 1, maxRepeat);
    QByteArray repeated;
    repeated.reserve(count * m_lastCharacterSize);
    for (int i = 0; i < count; ++i)
        repeated.append(m_lastCharacter, m_lastCharacterSize);
    out.writeNow(repeated);
    m_heldSize = 0;
    m_heldInInput = nullptr;
    m_state = State::ground;
}

// Only the run's last character counts: what follows its first byte
// continues it or is a control, which remember() passes over.
void RepeatExpander::rememberRun(QByteArrayView run)
{
    qsizetype from = run.size();
    while (from > 0 && !startsCharacter(run[from - 1]))
        --from;
    for (from = std::max<qsizetype>(from - 1, 0); from < run.size(); ++from)
        remember(run[from]);
}

// The last printable character as its UTF-8 bytes.
void RepeatExpander::remember(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if (startsCharacter(byte)) {
        m_lastCharacter[0] = byte;
        m_lastCharacterSize = 1;
    } else if (value >= 0x80 && m_lastCharacterSize > 0 && m_lastCharacterSize < 4) {
        m_lastCharacter[m_lastCharacterSize++] = byte;
    }
}
