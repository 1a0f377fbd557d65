/*
 * Feeds hand-made QKeyEvents to KeyEventTranslator::translate() and compares the KeyPress that
 * comes back. Each case gives the Qt key, modifiers and typed text, and expects a key code,
 * modifier flags, the typed text and the text without Shift. A modifier key pressed alone yields
 * no KeyPress at all.
 */
#include "Quillmast/ui/keyboard/KeyEventTranslator.h"

#include "tests/support/QtPrinters.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

struct TranslationCase
{
    // Doubles as the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    KeyPress expected;
};

void PrintTo(const TranslationCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyEventTranslatorTest : public ::testing::TestWithParam<TranslationCase>
{
};

TEST_P(KeyEventTranslatorTest, ReadsKeyModifiersAndTypedText)
{
    const TranslationCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    EXPECT_EQ(KeyEventTranslator::translate(event), c.expected);
}

constexpr ModifierFlags cmd = ModifierFlags::command;
constexpr ModifierFlags shift = ModifierFlags::shift;
constexpr ModifierFlags ctl = ModifierFlags::control;
const QString none;

// With Ctrl the event carries the control character \x03 instead of a letter, yet the expected
// text is the letter itself. "!" shares key code 18 with the digit 1, Backtab becomes Tab (48)
// with Shift, and the keypad flag on an arrow is dropped. The Cyrillic letter has no key code
// here, so it gets unknownKeyCode but keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEventTranslatorTest,
    ::testing::Values(
        TranslationCase{"Letter", Qt::Key_G, Qt::NoModifier, "g", KeyPress{5, {}, "g", "g"}},
        TranslationCase{"ShiftedLetter", Qt::Key_G, Qt::ShiftModifier, "G", KeyPress{5, shift, "G", "g"}},
        TranslationCase{"CtrlLetterTypesItsLetter", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier,
                        "\x03", KeyPress{8, cmd | shift, "C", "c"}},
        TranslationCase{"SuperLetter", Qt::Key_X, Qt::MetaModifier, "x", KeyPress{7, ctl, "x", "x"}},
        TranslationCase{"Digit", Qt::Key_1, Qt::ControlModifier, "1", KeyPress{18, cmd, "1", "1"}},
        TranslationCase{"ShiftedSymbolFoldsToItsKey", Qt::Key_Exclam, Qt::ShiftModifier, "!",
                        KeyPress{18, shift, "!", "1"}},
        TranslationCase{"DownArrow", Qt::Key_Down, Qt::KeypadModifier, none, KeyPress{125, {}, none, none}},
        TranslationCase{"Backtab", Qt::Key_Backtab, Qt::ShiftModifier, none, KeyPress{48, shift, none, none}},
        TranslationCase{"F9", Qt::Key_F9, Qt::AltModifier, none,
                        KeyPress{101, ModifierFlags::option, none, none}},
        TranslationCase{"Insert", Qt::Key_Insert, Qt::NoModifier, none, KeyPress{114, {}, none, none}},
        TranslationCase{
            "LetterOfAnotherLayout", 0x0444, Qt::NoModifier, QString::fromUtf8("ф"),
            KeyPress{KeyPress::unknownKeyCode, {}, QString::fromUtf8("ф"), QString::fromUtf8("ф")}}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

TEST(KeyEventTranslator, AModifierKeyAloneIsNoKeyPress)
{
    for (int key : {int(Qt::Key_Shift), int(Qt::Key_Control), int(Qt::Key_Meta), int(Qt::Key_Alt)}) {
        // The event is given no modifiers, so the key itself must be recognised as a modifier.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_FALSE(KeyEventTranslator::translate(event)) << key;
    }
}

}  // namespace
