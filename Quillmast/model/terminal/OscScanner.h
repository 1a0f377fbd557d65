#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Sits between the pty and the emulator: every byte passes it. Operating-
// system commands (ESC "]" ... BEL or ESC "\") are collected across reads,
// so the emulator only ever sees whole ones; OSC 7 payloads go to the
// directory event and OSC 0 and 2 to the title event, as bytes. An OSC
// longer than maxPayload is dropped whole.
class OscScanner
{
public:
    static constexpr qsizetype maxPayload = 8192;

    struct Sink
    {
        std::function<void(QByteArrayView)> passThrough;
        std::function<void(const QByteArray&)> directory;
        std::function<void(const QByteArray&)> title;
    };

    explicit OscScanner(Sink sink) : m_sink(std::move(sink)) {}

    void scan(QByteArrayView bytes);

private:
    enum class State { ground, escape, osc, oscEscape };

    qsizetype scanGround(QByteArrayView bytes, qsizetype from);
    void appendPayload(char byte);
    void finishOsc();

    Sink m_sink;
    State m_state = State::ground;
    QByteArray m_payload;
    bool m_overlong = false;
};
