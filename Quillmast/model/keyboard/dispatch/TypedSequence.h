#pragma once

#include "Quillmast/model/keyboard/KeyboardAction.h"
#include "TessalCore/runtime/Clock.h"

#include <QString>

#include <chrono>
#include <optional>

class KeyboardShortcutSettings;
struct KeyPress;

// The keys of a typed sequence ("gg", "zz", "^x^f") gathered across key
// presses. One instance serves every pane and window, so a sequence begun in
// one pane finishes in the other; nothing resets it when the pane, the
// window or the bindings change. A time-out is noticed only when the next
// sequence key arrives.
//
// Keys with Shift, Alt or Ctrl held, and keys that type no single letter or
// digit, take no part and leave the pending keys as they are. GUI thread only.
class TypedSequence
{
public:
    // The longest pause between two keys of a sequence; longer once a
    // Super key is pending, since such chords are typed more slowly.
    static constexpr std::chrono::milliseconds plainTimeout{500};
    static constexpr std::chrono::milliseconds controlTimeout{2000};

    // What one key press did to the sequence.
    struct Outcome
    {
        // The key is taken: it began or continued a sequence.
        bool consumed = false;
        // A completed sequence names this action.
        std::optional<KeyboardAction> action;
    };

    // The application's one instance, on the system clock.
    static TypedSequence& shared();

    explicit TypedSequence(const Clock& clock);

    // Adds the key when it can take part and says what it did.
    Outcome press(const KeyPress& press, const KeyboardShortcutSettings& settings);

    // The keys of an unfinished sequence in stored notation; empty when idle.
    const QString& pending() const { return m_pending; }

private:
    static std::optional<QString> sequenceKey(const KeyPress& press);
    void setPending(const QString& keys);

    const Clock& m_clock;
    QString m_pending;
    Clock::TimePoint m_lastKeyTime;
};
