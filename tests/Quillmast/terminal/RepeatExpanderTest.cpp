/*
 * Checks that a repeat sequence (ESC [ n b) is written out as n further copies of the last printed
 * character. A table of inputs goes through a fresh expander in two pieces, cut at each possible
 * position, so a sequence or a UTF-8 character may be divided between two calls. The other tests
 * cover output without a repeat, which has to arrive uncopied, and an emulator fed with repeats.
 */
#include "Quillmast/model/terminal/RepeatExpander.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <gtest/gtest.h>

namespace {

// One expander takes both pieces, so what it holds when the first call ends must carry into the
// second. `split` has to lie between 0 and bytes.size(), as first() and sliced() demand; either
// end gives one empty piece.
QByteArray expanded(const QByteArray& bytes, qsizetype split)
{
    RepeatExpander expander;
    QByteArray out;
    const auto write = [&out](QByteArrayView run) { out.append(run); };
    expander.filter(QByteArrayView(bytes).first(split), write);
    expander.filter(QByteArrayView(bytes).sliced(split), write);
    return out;
}

TEST(RepeatExpanderTest, ARepeatBecomesTheLastCharacterWrittenOut)
{
    const struct
    {
        QByteArray input;
        QByteArray output;
    } cases[] = {
        {"-\x1b[4b|", "-----|"},
        {"\xe2\x94\x80\x1b[2b", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
        {"x\x1b[b", "xx"},
        // Nothing printed yet: nothing to repeat.
        {"\x1b[9b", ""},
        // Other sequences pass as they are and are not characters to repeat.
        {"a\x1b[31mb\x1b[1;2H\x1b[2b", "a\x1b[31mb\x1b[1;2Hbb"},
        {"a\x1b(B\x1b[1b", "a\x1b(Ba"},
        {"y\x1b[1234567890b", "y" + QByteArray(RepeatExpander::maxRepeat, 'y')},
        // Further arguments and controls inside the sequence still make a REP.
        {"z\x1b[2;7b", "zzz"},
        {QByteArray("z\x1b[2\0\rb", 7), QByteArray("z\0\rzz", 5)},
        {"\x1b[?2b", "\x1b[?2b"},
        {QByteArray("z\x1b\0[1\x7f"
                    "b",
                    7),
         QByteArray("z\0\x7fz", 4)},
        {"z\x1b\xb3\xff[2b", "zzz"},
        {"\x1b[\x1b[9bz", "z"},
        // Held bytes past what a sequence keeps are left out.
        {"z\x1b" + QByteArray(50, ' ') + "[2b", "zzz"},
        {"z\x1b" + QByteArray(70, ' ') + "[2b", "zz"},
        {"\x1b" + QByteArray(70, ' ') + "[12;3m.", "\x1b" + QByteArray(63, ' ') + "[m."},
        {"\x1b[" + QByteArray(70, '4') + "m", "\x1b[" + QByteArray(62, '4') + "m"},
    };
    // In the row with 70 spaces the digit 2 no longer fits into the held bytes but the final b
    // still counts, so it is a repeat without an argument: one more z.
    for (const auto& [input, output] : cases) {
        for (qsizetype split = 0; split <= input.size(); ++split)
            ASSERT_EQ(expanded(input, split), output) << input.toStdString() << " split at " << split;
    }
    // The count 99999 is cut to maxRepeat, and the '=' printed before it adds one.
    EXPECT_EQ(expanded("=\x1b[99999b", 0).size(), RepeatExpander::maxRepeat + 1);
}

TEST(RepeatExpanderTest, OutputWithoutARepeatPassesAsOneRunOfItself)
{
    const QByteArray input = "line 1 \x1b[32mgreen\x1b[0m text\r\n\x1b]0;title\x07\x1b"
                             "7\xe2\x94\x80\x1b[2;5H\n";
    RepeatExpander expander;
    QList<QByteArrayView> runs;
    expander.filter(input, [&runs](QByteArrayView run) { runs.append(run); });
    ASSERT_EQ(runs.size(), 1);
    // Equal pointers, not just equal bytes, show that the run is a view into the input.
    EXPECT_EQ(runs.front().data(), input.constData());
    EXPECT_EQ(runs.front().size(), input.size());
}

TEST(RepeatExpanderTest, TheEmulatorRepeatsAndOutlivesARepeatOfNothing)
{
    // Written to libvterm before any character, this looped for ever.
    TerminalEmulator emulator(5, 20);
    emulator.feed("\x1b[9bx\x1b[3b");
    EXPECT_EQ(emulator.text({0, 0}, {0, 19}), "xxxx");
    EXPECT_EQ(emulator.cursor(), (TerminalEmulator::Position{0, 4}));
}

}  // namespace
