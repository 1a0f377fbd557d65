/*
 * Checks that surplus argument separators are cut from CSI sequences before they reach the
 * terminal's parser, while all other output passes unchanged. The filter is first tested alone on
 * every possible cut of the input, then inside the emulator, where the commands must still take
 * effect.
 */
#include "Quillmast/model/terminal/CsiArgumentLimit.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <gtest/gtest.h>

namespace {

QByteArray filtered(const QByteArray& bytes, qsizetype split)
{
    // One filter takes both pieces, so its count has to survive the cut.
    CsiArgumentLimit limit;
    QByteArray kept;
    const auto write = [&kept](QByteArrayView run) { kept.append(run); };
    limit.filter(QByteArrayView(bytes).first(split), write);
    limit.filter(QByteArrayView(bytes).sliced(split), write);
    return kept;
}

TEST(CsiArgumentLimitTest, SeparatorsPastTheLastArgumentAreLeftOut)
{
    // Some rows below write 15 as a number, so the table holds as long as maxSeparators is 15.
    const QByteArray fifteen(CsiArgumentLimit::maxSeparators, ';');
    const struct
    {
        QByteArray input;
        QByteArray kept;
    } cases[] = {
        {"plain; text: stays", "plain; text: stays"},
        {"\x1b[" + fifteen + "1m", "\x1b[" + fifteen + "1m"},
        {"\x1b[" + fifteen + ";;;1m", "\x1b[" + fifteen + "1m"},
        {"\x1b[" + QByteArray(20, ':') + "9m;;", "\x1b[" + QByteArray(15, ':') + "9m;;"},
        // A new escape, CAN or SUB ends the count; an OSC's ";" are not arguments.
        {"\x1b[" + fifteen + "\x1b[;;1m", "\x1b[" + fifteen + "\x1b[;;1m"},
        {"\x1b[" + fifteen + "\x18;;", "\x1b[" + fifteen + "\x18;;"},
        {"\x1b]8;;" + QByteArray(20, ';') + "\x07", "\x1b]8;;" + QByteArray(20, ';') + "\x07"},
        // Controls and bytes past ASCII between ESC and "[" still make a sequence.
        {QByteArray("\x1b\0\xff[", 4) + QByteArray(20, ';') + "m", QByteArray("\x1b\0\xff[", 4) + fifteen + "m"},
    };
    for (const auto& [input, kept] : cases) {
        // Cuts at 0 and at the full size also hand over an empty piece.
        for (qsizetype split = 0; split <= input.size(); ++split)
            ASSERT_EQ(filtered(input, split), kept) << input.toStdString() << " split at " << split;
    }
}

TEST(CsiArgumentLimitTest, TheEmulatorOutlivesAnOverlongArgumentList)
{
    // Written whole to libvterm, these overwrote its parser and crashed.
    TerminalEmulator emulator(5, 20);
    // Fifteen separators leave room for a sixteenth argument, so the 31 still counts and colours
    // the x red, index 1. The 0 in the next line resets the colour before the y.
    emulator.feed("\x1b[" + QByteArray(40, ';') + "31mx");
    emulator.feed("\x1b[" + QByteArray(40, ':') + "0my");
    EXPECT_EQ(emulator.cell(0, 0).chars[0], U'x');
    EXPECT_EQ(emulator.cell(0, 0).foreground, (TerminalCellColor{TerminalCellColor::indexed, 1, 0, 0}));
    EXPECT_EQ(emulator.cell(0, 1).chars[0], U'y');
    EXPECT_EQ(emulator.cell(0, 1).foreground.kind, TerminalCellColor::defaultColor);
    // Just the two letters move the cursor; no leftover separator was printed.
    EXPECT_EQ(emulator.cursor(), (TerminalEmulator::Position{0, 2}));
}

}  // namespace
