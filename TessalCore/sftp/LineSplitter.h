#pragma once

#include <QByteArray>
#include <QStringList>

#include <mutex>
#include <optional>

// Turns a stream of output chunks into lines. A line ends at a line feed, or
// also at a carriage return when breakOnCR is set (progress meters rewrite
// their line with carriage returns, so each update becomes one segment).
// A carriage return before the line feed is dropped. Lines are decoded by
// the path codec: they carry file names, which are bytes. Thread-safe.
class LineSplitter
{
public:
    explicit LineSplitter(bool breakOnCR = false)
        : m_breakOnCR(breakOnCR)
    {
    }

    // The lines completed by chunk, in order, empty lines included.
    QStringList append(const QByteArray& chunk);
    // The unterminated rest, emptied; nothing when empty.
    std::optional<QString> flush();

private:
    std::mutex m_mutex;
    QByteArray m_buffer;
    const bool m_breakOnCR;
};
