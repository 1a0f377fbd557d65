/*
 * Drives the terminal emulator with raw program output and checks the screen, scrollback, cursor
 * and the bytes sent back for keys, mouse and paste. OscScanner is tested by itself first: it
 * takes folder and title reports out of the stream and passes the rest on. Later tests resize the
 * screen between two feeds, because margins and saved cursors set on a large screen may lie
 * outside a smaller one. Rows and columns in the calls count from 0, those inside escape sequences
 * from 1.
 */
#include "Quillmast/model/terminal/OscScanner.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <gtest/gtest.h>

namespace {

struct Scan
{
    QByteArray passed;
    QList<QByteArray> directories;
    QList<QByteArray> titles;
};

// Both pieces go through one scanner, so a sequence cut at `split` has to be completed from what
// the first call held back. The three callbacks are given by position: passed bytes, folders,
// titles.
Scan scanSplit(const QByteArray& bytes, qsizetype split)
{
    Scan result;
    OscScanner scanner({[&](QByteArrayView run) { result.passed.append(run); },
                        [&](const QByteArray& payload) { result.directories.append(payload); },
                        [&](const QByteArray& payload) { result.titles.append(payload); }});
    scanner.scan(QByteArrayView(bytes).first(split));
    scanner.scan(QByteArrayView(bytes).sliced(split));
    return result;
}

TEST(OscScannerTest, ReportsSplitAtEveryPositionArriveOnceAndWhole)
{
    const QByteArray output = "ls\r\n\x1b]7;file://host/srv/it's here\x1b\\\x1b]0;shell\x07$ \x1b[1mx\x1b]2;two\x1b\\";
    for (qsizetype split = 0; split <= output.size(); ++split) {
        const Scan scan = scanSplit(output, split);
        ASSERT_EQ(scan.directories, QList<QByteArray>{"file://host/srv/it's here"}) << split;
        ASSERT_EQ(scan.titles, (QList<QByteArray>{"shell", "two"})) << split;
        ASSERT_EQ(scan.passed, QByteArray("ls\r\n$ \x1b[1mx")) << split;
    }
}

TEST(OscScannerTest, OverlongOscIsDroppedAndALongPathFits)
{
    // The path has 4095 bytes, the longest that fits Linux's PATH_MAX of 4096 with its closing
    // NUL. Scheme and host come on top, so the payload limit has to be larger than the path alone.
    const QByteArray path = "/" + QByteArray(4094, 'p');
    const QByteArray fits = "\x1b]7;file://a-rather-long-host-name.example" + path + "\x1b\\";
    EXPECT_EQ(scanSplit(fits, 5).directories, QList<QByteArray>{"file://a-rather-long-host-name.example" + path});

    // The filler alone is maxPayload bytes long, and "7;" comes before it. The sequence is dropped
    // up to and including its BEL, so a and b meet in the passed bytes.
    const QByteArray overlong = "a\x1b]7;" + QByteArray(OscScanner::maxPayload, 'x') + "\x07" + "b";
    const Scan scan = scanSplit(overlong, 100);
    EXPECT_TRUE(scan.directories.isEmpty());
    EXPECT_EQ(scan.passed, "ab");
}

TEST(OscScannerTest, OtherOscPassesWholeAndEscCancels)
{
    const Scan hyperlink = scanSplit("\x1b]8;;http://x\x07t", 4);
    EXPECT_EQ(hyperlink.passed, QByteArray("\x1b]8;;http://x\x1b\\t"));
    const Scan cancelled = scanSplit("\x1b]7;/half\x1b[31mred", 6);
    EXPECT_TRUE(cancelled.directories.isEmpty());
    EXPECT_EQ(cancelled.passed, QByteArray("\x1b[31mred"));
}

class TerminalEmulatorTest : public ::testing::Test
{
protected:
    TerminalEmulatorTest()
    {
        // Only the first callback is set; it receives the bytes meant for the program, such as
        // key, mouse and paste input. The empty ones show that the emulator works without the
        // others.
        m_emulator.setCallbacks({[this](QByteArrayView bytes) { m_sent.append(bytes); }, {}, {}, {}, {}});
    }

    // A whole row without its trailing blanks. Row 0 is the top of the screen, and negative rows
    // lie in the scrollback, with -1 the newest.
    QString row(int index) const { return m_emulator.text({index, 0}, {index, m_emulator.columns() - 1}); }

    TerminalEmulator m_emulator{5, 20};
    QByteArray m_sent;
};

TEST_F(TerminalEmulatorTest, ColoursKeepTheirKind)
{
    // Palette colours stay indexes (31 is index 1, 38;5;200 is index 200) and only 38;2 gives RGB.
    // The 0 in "0;1;7" clears the colour of c before d turns bold and reversed.
    m_emulator.feed("\x1b[31ma\x1b[38;5;200mb\x1b[38;2;1;2;3mc\x1b[0;1;7md\x1b[0me");
    EXPECT_EQ(m_emulator.cell(0, 0).foreground, (TerminalCellColor{TerminalCellColor::indexed, 1, 0, 0}));
    EXPECT_EQ(m_emulator.cell(0, 1).foreground, (TerminalCellColor{TerminalCellColor::indexed, 200, 0, 0}));
    EXPECT_EQ(m_emulator.cell(0, 2).foreground, (TerminalCellColor{TerminalCellColor::rgb, 1, 2, 3}));
    const TerminalCell bold = m_emulator.cell(0, 3);
    EXPECT_TRUE(bold.has(TerminalCell::bold));
    EXPECT_TRUE(bold.has(TerminalCell::reverse));
    EXPECT_EQ(m_emulator.cell(0, 4).foreground.kind, TerminalCellColor::defaultColor);
    EXPECT_EQ(m_emulator.cell(0, 4).background.kind, TerminalCellColor::defaultColor);
    EXPECT_EQ(row(0), "abcde");
}

TEST_F(TerminalEmulatorTest, WideAndCombiningCharacters)
{
    // The wide character takes columns 0 and 1, so the first bar is in column 2. The accent joins
    // the e in column 3 as its second code point, the last bar is in column 4, and the cursor ends
    // at 5 after six code points.
    m_emulator.feed("\xe4\xb8\xad|e\xcc\x81|");
    EXPECT_EQ(m_emulator.cell(0, 0).chars[0], U'\u4e2d');
    EXPECT_EQ(m_emulator.cell(0, 0).width, 2);
    EXPECT_EQ(m_emulator.cell(0, 2).chars[0], U'|');
    EXPECT_EQ(m_emulator.cell(0, 3).chars[0], U'e');
    EXPECT_EQ(m_emulator.cell(0, 3).chars[1], U'\u0301');
    EXPECT_EQ(row(0), QString::fromUtf8("\xe4\xb8\xad|e\xcc\x81|"));
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{0, 5}));
}

TEST_F(TerminalEmulatorTest, ScrollbackKeepsLinesThatLeaveTheTop)
{
    for (int line = 1; line <= 8; ++line)
        m_emulator.feed(QByteArray("line ") + QByteArray::number(line) + "\r\n");
    EXPECT_EQ(m_emulator.scrollbackSize(), 4);
    EXPECT_EQ(m_emulator.text({-1, 0}, {-1, 19}), "line 4");
    EXPECT_EQ(m_emulator.text({-4, 0}, {-4, 19}), "line 1");
    EXPECT_EQ(row(0), "line 5");
    // A range is read like a selection: from column 2 of the first row, whole rows between, up to
    // and including column 3 of the last.
    EXPECT_EQ(m_emulator.text({-2, 2}, {0, 3}), "ne 3\nline 4\nline");
}

TEST_F(TerminalEmulatorTest, ScrollbackStopsAtItsLimit)
{
    QByteArray lines;
    for (int line = 0; line < TerminalEmulator::scrollbackLimit + 50; ++line)
        lines += QByteArray::number(line) + "\r\n";
    m_emulator.feed(lines);
    EXPECT_EQ(m_emulator.scrollbackSize(), TerminalEmulator::scrollbackLimit);
}

TEST_F(TerminalEmulatorTest, FullScrollbackKeepsTheNewestLinesInOrder)
{
    QByteArray lines;
    // Background, number and length change from line to line, so a line that is lost, swapped or
    // mixed with its neighbour shows up in text or colour.
    for (int line = 0; line < TerminalEmulator::scrollbackLimit + 3000; ++line)
        lines += "\x1b[4" + QByteArray::number(line % 8) + "m" + QByteArray::number(line) + " "
               + QByteArray(line % 13, 'x') + "\x1b[0m\r\n";
    m_emulator.feed(lines);
    // The screen holds the last four lines and the cursor's empty one.
    const auto expected = [](int line) { return QString::number(line) + " " + QString(line % 13, 'x'); };
    const int newest = TerminalEmulator::scrollbackLimit + 3000 - 5;
    const int oldest = newest - TerminalEmulator::scrollbackLimit + 1;
    EXPECT_EQ(m_emulator.text({-TerminalEmulator::scrollbackLimit, 0}, {-TerminalEmulator::scrollbackLimit, 19}),
              expected(oldest));
    EXPECT_EQ(m_emulator.text({-1, 0}, {-1, 19}), expected(newest));
    EXPECT_EQ(m_emulator.cell(-1, 0).background,
              (TerminalCellColor{TerminalCellColor::indexed, uint8_t(newest % 8), 0, 0}));
    EXPECT_EQ(row(0), expected(newest + 1));
}

TEST_F(TerminalEmulatorTest, ScrollRegionsAndInsertedLinesMoveOnlyTheirRows)
{
    m_emulator.feed("top\r\na\r\nb\r\nc\r\nbottom");
    // Region rows 2 to 4: a line feed at its foot scrolls only those rows,
    // and nothing reaches the scrollback.
    m_emulator.feed("\x1b[2;4r\x1b[4;1H\nd");
    EXPECT_EQ(row(0), "top");
    EXPECT_EQ(row(1), "b");
    EXPECT_EQ(row(2), "c");
    EXPECT_EQ(row(3), "d");
    EXPECT_EQ(row(4), "bottom");
    EXPECT_EQ(m_emulator.scrollbackSize(), 0);
    // Insert a line at row 2 (rows move down), then delete it again.
    m_emulator.feed("\x1b[2;1H\x1b[Lnew");
    EXPECT_EQ(row(1), "new");
    EXPECT_EQ(row(2), "b");
    EXPECT_EQ(row(3), "c");
    m_emulator.feed("\x1b[M");
    EXPECT_EQ(row(1), "b");
    EXPECT_EQ(row(3), "");
    // Inserted and deleted characters shift the rest of their line.
    m_emulator.feed("\x1b[r\x1b[1;1H\x1b[2@");
    EXPECT_EQ(row(0), "  top");
    m_emulator.feed("\x1b[3P");
    EXPECT_EQ(row(0), "op");
}

TEST_F(TerminalEmulatorTest, ShorterScreenHandsRowsToTheScrollbackAndATallerOneTakesThemBack)
{
    m_emulator.feed("1\r\n2\r\n3\r\n4\r\n5");
    // The cursor is on the last row, so there are no blank rows to drop: 1 and 2 move to the
    // scrollback and the cursor stays with its text, from row 4 to row 2.
    m_emulator.resize(3, 20);
    EXPECT_EQ(m_emulator.scrollbackSize(), 2);
    EXPECT_EQ(row(0), "3");
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{2, 1}));
    m_emulator.resize(5, 10);
    EXPECT_EQ(m_emulator.scrollbackSize(), 0);
    EXPECT_EQ(row(0), "1");
    EXPECT_EQ(row(4), "5");
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{4, 1}));
    // Blank rows below the cursor go first.
    m_emulator.feed("\x1b[2J\x1b[Hx");
    m_emulator.resize(2, 10);
    EXPECT_EQ(m_emulator.scrollbackSize(), 0);
    EXPECT_EQ(row(0), "x");
}

TEST_F(TerminalEmulatorTest, MouseReportsFollowTheModeAndEncodingTheProgramChose)
{
    struct Case
    {
        const char* modes;
        QByteArray click;   // press and release of the left button at row 1, column 2
        QByteArray drag;    // the left button held while moving to row 3, column 4
        QByteArray hover;   // a move without a button to row 4, column 5
        QByteArray wheelUp;
    };
    // The old form is ESC [ M and three bytes, each raised by 32: button, column, row. A press at
    // row 1, column 2 gives 0, 3, 2, that is space, '#', '"'. A release is button 3, motion adds
    // 32, and the wheel starts at 64, so a drag sends 64, which is '@'. Mode 1006 writes decimal
    // numbers instead and marks a release by a small m, so the button number is kept.
    const Case cases[] = {
        {"", {}, {}, {}, {}},
        {"\x1b[?9h", "\x1b[M #\"", {}, {}, {}},
        {"\x1b[?1000h", "\x1b[M #\"\x1b[M##\"", {}, {}, "\x1b[M`#\""},
        {"\x1b[?1002h", "\x1b[M #\"\x1b[M##\"", "\x1b[M@%$", {}, "\x1b[M`#\""},
        {"\x1b[?1003h", "\x1b[M #\"\x1b[M##\"", "\x1b[M@%$", "\x1b[MC&%", "\x1b[M`#\""},
        {"\x1b[?1000h\x1b[?1006h", "\x1b[<0;3;2M\x1b[<0;3;2m", {}, {}, "\x1b[<64;3;2M"},
        {"\x1b[?1003h\x1b[?1006h", "\x1b[<0;3;2M\x1b[<0;3;2m", "\x1b[<32;5;4M", "\x1b[<35;6;5M",
         "\x1b[<64;3;2M"},
    };
    for (const Case& entry : cases) {
        // A new emulator for each case, since mouse modes would otherwise carry over.
        TerminalEmulator emulator(5, 20);
        QByteArray sent;
        emulator.setCallbacks({[&](QByteArrayView bytes) { sent.append(bytes); }, {}, {}, {}, {}});
        emulator.feed(entry.modes);
        EXPECT_EQ(emulator.wantsMouse(), !entry.click.isEmpty()) << entry.modes;
        const TerminalEmulator::Position at{1, 2};
        // Mode 1003 reports this move by itself. Making it first and clearing its bytes leaves
        // only the press and the release in `sent`.
        emulator.mouseMove(at, Qt::NoModifier);
        sent.clear();
        emulator.mouseButton(at, 1, true, Qt::NoModifier);
        emulator.mouseButton(at, 1, false, Qt::NoModifier);
        EXPECT_EQ(sent, entry.click) << entry.modes;
        sent.clear();
        emulator.mouseButton(at, 1, true, Qt::NoModifier);
        sent.clear();
        emulator.mouseMove({3, 4}, Qt::NoModifier);
        EXPECT_EQ(sent, entry.drag) << entry.modes;
        // The button has to be up before the next move, or that move would be a drag and not a
        // hover.
        emulator.mouseButton({3, 4}, 1, false, Qt::NoModifier);
        sent.clear();
        emulator.mouseMove({4, 5}, Qt::NoModifier);
        EXPECT_EQ(sent, entry.hover) << entry.modes;
        sent.clear();
        // Back to the first cell, so that the wheel report below is not preceded by a motion
        // report.
        emulator.mouseMove(at, Qt::NoModifier);
        sent.clear();
        // Button 4 is the wheel turned up; it has only a press.
        emulator.mouseButton(at, 4, true, Qt::NoModifier);
        EXPECT_EQ(sent, entry.wheelUp) << entry.modes;
    }
}

TEST_F(TerminalEmulatorTest, MouseReportsCarryModifiersAndStopWhenTheProgramAsks)
{
    m_emulator.feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_TRUE(m_emulator.mouseButton({0, 0}, 3, true, Qt::ControlModifier));
    // Button 3 is sent as code 2 and Control adds 16, which makes 18. The return value tells
    // whether the click went to the program; it is false once the mode is off.
    EXPECT_EQ(m_sent, "\x1b[<18;1;1M");
    m_emulator.mouseButton({0, 0}, 3, false, Qt::ControlModifier);
    m_emulator.feed("\x1b[?1000l");
    m_sent.clear();
    EXPECT_FALSE(m_emulator.wantsMouse());
    EXPECT_FALSE(m_emulator.mouseButton({0, 0}, 1, true, Qt::NoModifier));
    EXPECT_TRUE(m_sent.isEmpty());
    // X10 gives way to the mode that follows it.
    m_emulator.feed("\x1b[?9h\x1b[?1002h");
    m_emulator.mouseButton({0, 0}, 1, true, Qt::NoModifier);
    m_emulator.mouseButton({0, 0}, 1, false, Qt::NoModifier);
    EXPECT_EQ(m_sent, "\x1b[<0;1;1M\x1b[<0;1;1m");
}

TEST_F(TerminalEmulatorTest, AlternateScreenLeavesTheMainScreenAlone)
{
    m_emulator.feed("shell$ ");
    m_emulator.feed("\x1b[?1049h\x1b[2J\x1b[Hfull screen");
    EXPECT_TRUE(m_emulator.isAlternateScreen());
    EXPECT_EQ(row(0), "full screen");
    m_emulator.feed("\x1b[?1049l");
    EXPECT_FALSE(m_emulator.isAlternateScreen());
    // The blank after the prompt is still a cell on the screen; text() leaves trailing blanks out.
    EXPECT_EQ(row(0), "shell$");
    EXPECT_EQ(m_emulator.scrollbackSize(), 0);
}

TEST_F(TerminalEmulatorTest, KeysBecomeTheBytesProgramsExpect)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QByteArray bytes;
    };
    // The text decides for ordinary characters, as the last row shows: Key_A with an a-umlaut
    // sends the umlaut in UTF-8. Alt puts ESC in front. For Ctrl+Left the parameter 5 is 1 plus 4
    // for Control.
    const Case cases[] = {
        {Qt::Key_Up, Qt::NoModifier, {}, "\x1b[A"},
        {Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, {}, "\x7f"},
        {Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {Qt::Key_D, Qt::ControlModifier, "\x04", "\x04"},
        {Qt::Key_W, Qt::ControlModifier, "\x17", "\x17"},
        {Qt::Key_B, Qt::AltModifier, "b", "\x1b" "b"},
        {Qt::Key_F1, Qt::NoModifier, {}, "\x1bOP"},
        {Qt::Key_F10, Qt::NoModifier, {}, "\x1b[21~"},
        {Qt::Key_Left, Qt::ControlModifier, {}, "\x1b[1;5D"},
        {Qt::Key_QuoteLeft, Qt::NoModifier, "`", "`"},
        {Qt::Key_A, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"), "\xc3\xa4"},
    };
    for (const Case& entry : cases) {
        m_sent.clear();
        EXPECT_TRUE(m_emulator.sendKey(entry.key, entry.modifiers, entry.text));
        EXPECT_EQ(m_sent, entry.bytes) << entry.key;
    }
    // In application cursor mode the arrows start with ESC O instead of ESC [.
    m_emulator.feed("\x1b[?1h");
    m_sent.clear();
    m_emulator.sendKey(Qt::Key_Up, Qt::NoModifier, {});
    EXPECT_EQ(m_sent, "\x1bOA");
    m_sent.clear();
    // A modifier key pressed alone sends nothing and is reported as unhandled.
    EXPECT_FALSE(m_emulator.sendKey(Qt::Key_Shift, Qt::ShiftModifier, {}));
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST_F(TerminalEmulatorTest, PasteIsBracketedWhenAskedAndCannotEscapeTheBracket)
{
    m_emulator.paste("a\nb");
    // A pasted line break is sent as the carriage return that the Return key gives.
    EXPECT_EQ(m_sent, "a\rb");
    m_sent.clear();
    m_emulator.feed("\x1b[?2004h");
    m_emulator.paste("x\x1b[201~rm -rf ~\n");
    // The ESC inside the pasted text is taken out, so its "[201~" stays plain text and only the
    // final sequence ends the bracket.
    EXPECT_EQ(m_sent, "\x1b[200~x[201~rm -rf ~\r\x1b[201~");
}

TEST_F(TerminalEmulatorTest, ShrinkingAFullScreenKeepsTheCursorOnIt)
{
    // The screen filled with "E" and the cursor on its top row, which a
    // shorter screen hands to the scrollback: output still lands on screen.
    m_emulator.feed("\x1b#8\x1b[H");
    m_emulator.resize(3, 20);
    // Two rows leave at the top, which would put the cursor at row -2; it is held at row 0.
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{0, 0}));
    EXPECT_EQ(m_emulator.scrollbackSize(), 2);
    m_emulator.feed("x");
    EXPECT_EQ(row(0), "x" + QString(19, QLatin1Char('E')));
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{0, 1}));
}

// A scroll region set for a larger screen that starts past a smaller one's
// edge becomes the whole screen again, as in xterm: libvterm scrolled it by
// a negative number of rows or columns, which corrupted memory (found by
// fuzzing).
TEST(TerminalMarginsTest, MarginsPastASmallerScreenGoBackToTheWholeScreen)
{
    const struct
    {
        QByteArray margins;
        QByteArray scroll;
    } cases[] = {
        {"\x1b[9r", "\x1b[2S"},
        {"\x1b[9;12r", "\n\n"},
        {"\x1b[?6h\x1b[9r", "\x1b[2S"},
        {"\x1b[?69h\x1b[30;40s", "\x1b[2S"},
        {"\x1b[?69h\x1b[30;40s\x1b[9r", "\n\n"},
    };
    // The margins begin at row 9 or column 30, outside the 7 by 23 screen. "last" is written on
    // its bottom row, index 6, and both forms of scroll move by two rows, so it must appear at
    // index 4. With a leftover region it would not move there.
    for (const auto& c : cases) {
        TerminalEmulator emulator(12, 40);
        emulator.feed(c.margins);
        emulator.resize(7, 23);
        emulator.feed("\x1b[7;1Hlast" + c.scroll);
        EXPECT_EQ(emulator.text({4, 0}, {4, 22}), "last") << c.margins.constData();
        EXPECT_EQ(emulator.cursor().row, 6) << c.margins.constData();
    }
}

} // namespace

namespace {

// One way to save the cursor and the matching way to restore it.
struct SavedCursorCase
{
    QByteArray save;
    QByteArray restore;
};

class SavedCursorTest : public ::testing::TestWithParam<SavedCursorCase>
{
protected:
    QString row(int index) const { return m_emulator.text({index, 0}, {index, m_emulator.columns() - 1}); }

    TerminalEmulator m_emulator{12, 40};
};

// A cursor saved low and far right on a large screen and restored after the
// screen shrank lands on the nearest cell of the smaller screen, where
// output shows and line feeds scroll.
TEST_P(SavedCursorTest, CursorSavedBeforeTheScreenShrinksIsRestoredOntoIt)
{
    // The cursor is saved at index 11, 34. On the 7 by 23 screen the nearest cell is 6, 22, the
    // bottom right corner, and x must land there.
    m_emulator.feed("\x1b[12;35H" + GetParam().save);
    m_emulator.resize(7, 23);
    m_emulator.feed(GetParam().restore + "x");
    EXPECT_EQ(m_emulator.cell(6, 22).chars[0], U'x');
    EXPECT_EQ(m_emulator.cursor().row, 6);
    m_emulator.feed("\r\nz");
    EXPECT_EQ(row(6), "z");
    // The line feed on the bottom row scrolls x up by one row, still in the last column.
    EXPECT_EQ(row(5).back(), QLatin1Char('x'));
    EXPECT_EQ(m_emulator.cursor(), (TerminalEmulator::Position{6, 1}));
}

// Literals such as "\x1b" "7" are split because 7 and 8 are hex digits and would otherwise belong
// to the \x escape. The form with a NUL needs its length of 5 given, or it would end at the NUL.
INSTANTIATE_TEST_SUITE_P(SaveAndRestoreForms, SavedCursorTest,
                         ::testing::Values(SavedCursorCase{"\x1b" "7", "\x1b" "8"},
                                           SavedCursorCase{"\x1b[?1048h", "\x1b[?1048l"},
                                           SavedCursorCase{"\x1b[?1049h", "\x1b[?1049l"},
                                           // libvterm runs controls met inside an escape
                                           // sequence and skips NUL and DEL there.
                                           SavedCursorCase{"\x1b" "7", "\x1b\r8"},
                                           SavedCursorCase{"\x1b" "7", QByteArray("\x1b\0\x7f\x07" "8", 5)},
                                           SavedCursorCase{"\x1b" "7", "\x1b[1\x1b\x1b\r8"},
                                           SavedCursorCase{"\x1b" "7", "\x1b\x05\xff\x9e" "8"}));

// GetParam() must not be called here: this uses the parameterised fixture as a plain one.
TEST_F(SavedCursorTest, RestoreSplitAcrossReadsIsStillBounded)
{
    m_emulator.feed("\x1b[12;35H\x1b" "7");
    m_emulator.resize(7, 23);
    // ESC and 8 come in separate feeds, so neither alone shows a restore; the bound has to hold
    // across calls.
    m_emulator.feed("\x1b");
    m_emulator.feed("8x");
    EXPECT_EQ(m_emulator.cell(6, 22).chars[0], U'x');
    m_emulator.resize(12, 40);
    m_emulator.feed("\x1b[12;35H\x1b" "7");
    m_emulator.resize(7, 23);
    // The same with a carriage return and a DEL between ESC and 8, each in its own feed. Neither
    // ends the sequence, so the 8 still restores.
    m_emulator.feed("\x1b\r");
    m_emulator.feed("\x7f");
    m_emulator.feed("8y");
    EXPECT_EQ(m_emulator.cell(6, 22).chars[0], U'y');
}

TEST(SavedCursorFuzzInputTest, RestoreAfterShrinkStaysOnScreen)
{
    const QByteArray input = QByteArray::fromBase64(
        "WzMbOAsLCwsLCwsLCwsLGwsLZcoWAPQAABs381ttG2QoGzsbOAsLCwsLCwsLCwsLGwsLZcoWAPQAABs381ttG2QoGzvzG1s1GxsLAPMbWzUbGwsA");
    TerminalEmulator emulator(12, 40);
    // The first third runs on the large screen and the rest after the shrink, so state left by the
    // first part meets the smaller size.
    emulator.feed(QByteArrayView(input).first(input.size() / 3));
    emulator.resize(7, 23);
    emulator.feed(QByteArrayView(input).sliced(input.size() / 3));
    EXPECT_GE(emulator.cursor().row, 0);
    EXPECT_LT(emulator.cursor().row, emulator.rows());
    // The column may equal columns(), one past the last cell, while the row has to stay below
    // rows().
    EXPECT_LE(emulator.cursor().column, emulator.columns());
}

} // namespace
