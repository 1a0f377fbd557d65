/*
 * Splits a byte stream into plain output and OSC payloads with a state machine that survives
 * between scan calls. In ground, scanGround forwards runs until it meets an OSC start or an ESC at
 * the chunk's end; the other states take one byte at a time. appendPayload gathers the payload and
 * finishOsc routes it to a sink callback or back into the output.
 */
#include "Quillmast/model/terminal/OscScanner.h"

#include <cstring>

namespace {

constexpr char kOscEscape = '\x1b';
constexpr char kBel = '\x07';

} // namespace

void OscScanner::scan(QByteArrayView bytes)
{
    qsizetype index = 0;
    while (index < bytes.size()) {
        const char byte = bytes[index];
        switch (m_state) {
        case State::ground:
            index = scanGround(bytes, index);
            break;
        case State::escape:
            ++index;
            if (byte == ']') {
                m_state = State::osc;
                m_payload.clear();
                m_overlong = false;
            } else if (byte == kOscEscape) {
                // For ESC ESC the first goes out alone and the state stays escape, since the
                // second may still begin an OSC.
                m_sink.passThrough(QByteArrayView(&kOscEscape, 1));
            } else {
                const char sequence[] = {kOscEscape, byte};
                m_sink.passThrough(QByteArrayView(sequence, 2));
                m_state = State::ground;
            }
            break;
        case State::osc:
            ++index;
            if (byte == kBel)
                finishOsc();
            else if (byte == kOscEscape)
                m_state = State::oscEscape;
            else
                appendPayload(byte);
            break;
        case State::oscEscape:
            // Without the backslash the index stays put, so the escape state judges the same byte
            // next.
            if (byte == '\\') {
                ++index;
                finishOsc();
            } else {
                // ESC inside an OSC cancels it and starts a new sequence.
                m_state = State::escape;
            }
            break;
        }
    }
}

// Passes the longest run that starts no OSC in one piece: other escape
// sequences stay in the run, so the emulator gets large writes.
qsizetype OscScanner::scanGround(QByteArrayView bytes, qsizetype from)
{
    const char* data = bytes.data();
    qsizetype search = from;
    while (search < bytes.size()) {
        const auto* escape
            = static_cast<const char*>(std::memchr(data + search, kOscEscape, size_t(bytes.size() - search)));
        if (!escape)
            break;
        const qsizetype at = escape - data;
        // The search resumes at the very next byte, so in ESC ESC ] the second ESC is still found.
        if (at + 1 < bytes.size() && data[at + 1] != ']') {
            search = at + 1;
            continue;
        }
        if (at > from)
            m_sink.passThrough(bytes.sliced(from, at - from));
        // A last ESC is held back until the next chunk shows whether ] follows.
        if (at + 1 == bytes.size()) {
            m_state = State::escape;
            return at + 1;
        }
        m_state = State::osc;
        m_payload.clear();
        m_overlong = false;
        return at + 2;
    }
    if (bytes.size() > from)
        m_sink.passThrough(bytes.sliced(from, bytes.size() - from));
    return bytes.size();
}

void OscScanner::appendPayload(char byte)
{
    if (m_overlong)
        return;
    // With 8192 bytes held, one more sets m_overlong, and the rest is discarded until the
    // terminator.
    if (m_payload.size() >= maxPayload) {
        m_overlong = true;
        m_payload.clear();
        return;
    }
    m_payload.append(byte);
}

void OscScanner::finishOsc()
{
    m_state = State::ground;
    if (m_overlong) {
        m_overlong = false;
        return;
    }
    // State and payload are reset before a callback runs, so the callback finds the scanner back
    // in ground.
    const QByteArray payload = std::exchange(m_payload, QByteArray());
    if (payload.startsWith("7;")) {
        if (m_sink.directory)
            m_sink.directory(payload.mid(2));
    } else if (payload.startsWith("0;") || payload.startsWith("2;")) {
        if (m_sink.title)
            m_sink.title(payload.mid(2));
    } else {
        m_sink.passThrough(QByteArray("\x1b]" + payload + "\x1b\\"));
    }
}
