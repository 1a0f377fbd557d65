// Feeds arbitrary program output to the terminal: the OSC scanner and the
// emulator behind it. The scanner must report the same events and pass the
// same bytes whether the output comes whole or split at any point, never
// hand over a directory or title longer than its limit, and the emulator's
// cursor and scrollback must stay within the screen and the limit.

#include "Quillmast/model/terminal/OscScanner.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace terminal_output_fuzzer {

struct Scanned
{
    QByteArray passed;
    QList<QByteArray> events;
};

Scanned scanInParts(QByteArrayView bytes, qsizetype split)
{
    Scanned result;
    OscScanner scanner({
        [&result](QByteArrayView run) { result.passed.append(run); },
        [&result](const QByteArray& payload) { result.events.append("7:" + payload); },
        [&result](const QByteArray& payload) { result.events.append("t:" + payload); },
    });
    scanner.scan(bytes.first(split));
    scanner.scan(bytes.sliced(split));
    return result;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArray("\x1b]7;file://host/home/user\x1b\\prompt$ "),
         QByteArray("\x1b]0;title\x07\x1b[31mred\x1b[0m\r\n\x1b[?1049h\x1b[2J\x1b[?1049l"),
         QByteArray("\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\ \xe4\xb8\xad\xe6\x96\x87 e\xcc\x81\x1b]7;"),
         QByteArray("\x1b[38;5;200mx\x1b[48;2;1;2;3my\x1b[1;4;7mz\x1b\x1b]2;t\x1b\x1b]7;/p\x07")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Scanned whole = scanInParts(bytes, 0);
    const Scanned split = scanInParts(bytes, bytes.size() / 2);
    if (whole.passed != split.passed || whole.events != split.events)
        std::abort();
    for (const QByteArray& event : whole.events) {
        if (event.size() > OscScanner::maxPayload + 2)
            std::abort();
    }

    TerminalEmulator emulator(12, 40);
    emulator.feed(bytes.first(bytes.size() / 3));
    emulator.resize(7, 23);
    emulator.feed(bytes.sliced(bytes.size() / 3));
    const TerminalEmulator::Position cursor = emulator.cursor();
    if (cursor.row < 0 || cursor.row >= emulator.rows() || cursor.column < 0
        || cursor.column > emulator.columns())
        std::abort();
    if (emulator.scrollbackSize() > TerminalEmulator::scrollbackLimit)
        std::abort();
    for (int row = -emulator.scrollbackSize(); row < emulator.rows(); ++row) {
        for (int column = 0; column < emulator.columns(); ++column) {
            if (emulator.cell(row, column).width > 2)
                std::abort();
        }
    }
    (void)emulator.text({-emulator.scrollbackSize(), 0}, {emulator.rows() - 1, emulator.columns() - 1});
    return 0;
}

}  // namespace terminal_output_fuzzer
