#include "Quillmast/model/terminal/C1ControlFilter.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QByteArray filtered(const QByteArray& bytes, qsizetype split)
{
    C1ControlFilter filter;
    QByteArray out;
    const auto write = [&out](QByteArrayView run) { out.append(run); };
    filter.filter(QByteArrayView(bytes).first(split), write);
    filter.filter(QByteArrayView(bytes).sliced(split), write);
    return out;
}

TEST(C1ControlFilterTest, DropsC1ControlsSentAsUtf8WhereverTheOutputIsCut)
{
    const struct
    {
        QByteArray input;
        QByteArray output;
    } cases[] = {
        {"a\xc2\x92" "b", "ab"},
        {"\xc2\x80\xc2\x9f", ""},
        // Other characters whose first byte is 0xC2 stay.
        {"\xc2\xa9 \xc2\xa0", "\xc2\xa9 \xc2\xa0"},
        // A first byte at the end of a piece waits for the next.
        {"x\xc2" "z", "x\xc2z"},
        {"\xc2\xc2\x85y", "\xc2y"},
        {"\xe4\xb8\xad\x1b[1m", "\xe4\xb8\xad\x1b[1m"},
    };
    for (const auto& c : cases) {
        for (qsizetype split = 0; split <= c.input.size(); ++split)
            EXPECT_EQ(filtered(c.input, split), c.output) << c.input.toHex().constData() << " cut at " << split;
    }
}

// Found by fuzzing: the control repeated by REP moved the cursor nine
// columns left of the screen.
TEST(C1ControlFilterTest, TheTerminalsCursorStaysWhereC1ControlsArePrinted)
{
    TerminalEmulator emulator(7, 23);
    emulator.feed("ab\xc2\x92\xc2\x92");
    EXPECT_EQ(emulator.cursor().column, 2);
    emulator.feed("\xc2");
    emulator.feed("\x92\x1b[9b");
    EXPECT_EQ(emulator.cursor().column, 11);
}

}  // namespace
