#include "Quillmast/model/terminal/Utf8Sanitizer.h"
#include "Quillmast/model/terminal/TerminalEmulator.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace utf8SanitizerTest {

namespace {

const QByteArray kBad("\xef\xbf\xbd");

QByteArray filtered(const QByteArray& bytes, qsizetype firstCut, qsizetype secondCut)
{
    Utf8Sanitizer filter;
    QByteArray out;
    const auto write = [&out](QByteArrayView run) { out.append(run); };
    filter.filter(QByteArrayView(bytes).first(firstCut), write);
    filter.filter(QByteArrayView(bytes).sliced(firstCut, secondCut - firstCut), write);
    filter.filter(QByteArrayView(bytes).sliced(secondCut), write);
    return out;
}

TEST(Utf8SanitizerTest, PassesWellFormedUtf8AndReplacesTheRestWhereverTheOutputIsCut)
{
    const struct
    {
        QByteArray input;
        QByteArray output;
    } cases[] = {
        {"plain \x1b[1mtext\r\n", "plain \x1b[1mtext\r\n"},
        {"\xc2\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", "\xc2\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        // C1 controls are left out.
        {"a\xc2\x92" "b", "ab"},
        {"\xc2\x80\xc2\x9f", ""},
        {"\xc2\xc2\x85y", kBad + "y"},
        // A character broken off by anything else is replaced; what broke
        // it stays.
        {"x\xc2" "z", "x" + kBad + "z"},
        {"a\xc2 \x82" "b", "a" + kBad + " " + kBad + "b"},
        {"\xe4\xb8\x1b[1m\xad", kBad + "\x1b[1m" + kBad},
        {QByteArray("\xc2\0\x82", 3), kBad + QByteArray(1, '\0') + kBad},
        // Bytes that start no character, overlong forms, surrogates and
        // code points past U+10FFFF.
        {"\x80\xbf\xc0\xc1\xf5\xff", kBad + kBad + kBad + kBad + kBad + kBad},
        {"\xe0\x82\x80", kBad + kBad + kBad},
        {"\xed\xa0\x80", kBad + kBad + kBad},
        {"\xf4\x90\x80\x80", kBad + kBad + kBad + kBad},
        {"\xf0\x9f\x98" "!", kBad + "!"},
        {"end\xe4\xb8", "end"},
    };
    for (const auto& c : cases) {
        for (qsizetype first = 0; first <= c.input.size(); ++first) {
            for (qsizetype second = first; second <= c.input.size(); ++second)
                EXPECT_EQ(filtered(c.input, first, second), c.output)
                    << c.input.toHex().constData() << " cut at " << first << " and " << second;
        }
    }
}

// Found by fuzzing: the control repeated by REP moved the cursor nine
// columns left of the screen, and one decoded across a space moved it one.
TEST(Utf8SanitizerTest, TheTerminalsCursorStaysWhereC1ControlsArePrinted)
{
    TerminalEmulator emulator(7, 23);
    emulator.feed("ab\xc2\x92\xc2\x92");
    EXPECT_EQ(emulator.cursor().column, 2);
    emulator.feed("\xc2");
    emulator.feed("\x92\x1b[9b");
    EXPECT_EQ(emulator.cursor().column, 11);
    emulator.feed("\r\xc2 \x82");
    EXPECT_EQ(emulator.cursor().column, 3);
}

}  // namespace

}  // namespace utf8SanitizerTest
