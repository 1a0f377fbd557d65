/*
 * Checks the mapping between Qt keys and numeric key codes of a US keyboard, in both directions.
 * The table tests feed a Qt key and its modifiers to keyCode() and compare the answer with the
 * expected code, or with no code at all. The groups of rows share one parameterized test, so a new
 * case needs only a new row. Two plain tests start from the code instead: one takes the codes 0 to
 * 127 through qtKey() and back, the other checks which codes yield a character.
 */
#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase
{
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    // Empty when the key must have no code. Zero can't stand for that, because 0 is the code of
    // the A key.
    std::optional<quint16> code;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. std::hex stays in force on the stream, so both numbers come out in hexadecimal: A with
// Shift prints as "Qt key 0x41 modifiers 0x2000000".
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << "Qt key 0x" << std::hex << c.qtKey << " modifiers 0x" << c.modifiers.toInt();
}

class QtKeyTable : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(QtKeyTable, GivesTheUsKeyPosition)
{
    // Both sides are optionals, so a missing code matches only an expected std::nullopt, not code
    // 0.
    EXPECT_EQ(QtKeyCodes::keyCode(GetParam().qtKey, GetParam().modifiers), GetParam().code);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

INSTANTIATE_TEST_SUITE_P(Letters, QtKeyTable,
                         ::testing::Values(KeyCase{Qt::Key_A, kNone, 0}, KeyCase{Qt::Key_A, kShift, 0},
                                           KeyCase{Qt::Key_S, kNone, 1},
                                           KeyCase{Qt::Key_G, Qt::ControlModifier, 5},
                                           KeyCase{Qt::Key_Q, kNone, 12}, KeyCase{Qt::Key_O, kNone, 31},
                                           KeyCase{Qt::Key_K, kNone, 40}, KeyCase{Qt::Key_M, kNone, 46},
                                           KeyCase{Qt::Key_Z, kNone, 6}));
// The codes don't rise with the digits: 5 is 23 while 6 is 22, so they can't be computed by adding
// the digit to a base.
INSTANTIATE_TEST_SUITE_P(Digits, QtKeyTable,
                         ::testing::Values(KeyCase{Qt::Key_1, kNone, 18}, KeyCase{Qt::Key_5, kNone, 23},
                                           KeyCase{Qt::Key_6, kNone, 22}, KeyCase{Qt::Key_9, kNone, 25},
                                           KeyCase{Qt::Key_0, kNone, 29}));
// F20 still has a code and F21 must give none. The F9 row holds Alt, which must not change the
// result.
INSTANTIATE_TEST_SUITE_P(FunctionKeys, QtKeyTable,
                         ::testing::Values(KeyCase{Qt::Key_F1, kNone, 122}, KeyCase{Qt::Key_F2, kNone, 120},
                                           KeyCase{Qt::Key_F5, kNone, 96},
                                           KeyCase{Qt::Key_F9, Qt::AltModifier, 101},
                                           KeyCase{Qt::Key_F10, kNone, 109}, KeyCase{Qt::Key_F12, kNone, 111},
                                           KeyCase{Qt::Key_F17, kNone, 64}, KeyCase{Qt::Key_F20, kNone, 90},
                                           KeyCase{Qt::Key_F21, kNone, std::nullopt}));
// Two Qt keys may share one code: Insert and Help both give 114, and Tab and Backtab, which Qt
// reports for Shift+Tab, both give 48.
INSTANTIATE_TEST_SUITE_P(
    Navigation, QtKeyTable,
    ::testing::Values(KeyCase{Qt::Key_Up, kNone, 126}, KeyCase{Qt::Key_Down, kNone, 125},
                      KeyCase{Qt::Key_Left, kNone, 123}, KeyCase{Qt::Key_Right, kNone, 124},
                      KeyCase{Qt::Key_Home, kNone, 115}, KeyCase{Qt::Key_End, kNone, 119},
                      KeyCase{Qt::Key_PageUp, kNone, 116}, KeyCase{Qt::Key_PageDown, kNone, 121},
                      KeyCase{Qt::Key_Return, kNone, 36}, KeyCase{Qt::Key_Tab, kNone, 48},
                      KeyCase{Qt::Key_Backtab, kShift, 48}, KeyCase{Qt::Key_Backspace, kNone, 51},
                      KeyCase{Qt::Key_Delete, kNone, 117}, KeyCase{Qt::Key_Insert, kNone, 114},
                      KeyCase{Qt::Key_Help, kNone, 114}, KeyCase{Qt::Key_Escape, kNone, 53},
                      KeyCase{Qt::Key_Space, kNone, 49}));
// With Shift held Qt reports the symbol, not the key, so the symbol has to lead back to the key
// that types it: Percent gives 23, the code of 5, and Plus gives 24, the code of Equal.
INSTANTIATE_TEST_SUITE_P(
    ShiftedSymbolsFoldBack, QtKeyTable,
    ::testing::Values(KeyCase{Qt::Key_Exclam, kShift, 18}, KeyCase{Qt::Key_At, kShift, 19},
                      KeyCase{Qt::Key_NumberSign, kShift, 20}, KeyCase{Qt::Key_Dollar, kShift, 21},
                      KeyCase{Qt::Key_Percent, kShift, 23}, KeyCase{Qt::Key_AsciiCircum, kShift, 22},
                      KeyCase{Qt::Key_Ampersand, kShift, 26}, KeyCase{Qt::Key_Asterisk, kShift, 28},
                      KeyCase{Qt::Key_ParenLeft, kShift, 25}, KeyCase{Qt::Key_ParenRight, kShift, 29},
                      KeyCase{Qt::Key_Underscore, kShift, 27}, KeyCase{Qt::Key_Plus, kShift, 24},
                      KeyCase{Qt::Key_BraceLeft, kShift, 33}, KeyCase{Qt::Key_BraceRight, kShift, 30},
                      KeyCase{Qt::Key_Bar, kShift, 42}, KeyCase{Qt::Key_Colon, kShift, 41},
                      KeyCase{Qt::Key_QuoteDbl, kShift, 39}, KeyCase{Qt::Key_Less, kShift, 43},
                      KeyCase{Qt::Key_Greater, kShift, 47}, KeyCase{Qt::Key_Question, kShift, 44},
                      KeyCase{Qt::Key_AsciiTilde, kShift, 50}));
INSTANTIATE_TEST_SUITE_P(
    Punctuation, QtKeyTable,
    ::testing::Values(KeyCase{Qt::Key_QuoteLeft, kNone, 50}, KeyCase{Qt::Key_Minus, kNone, 27},
                      KeyCase{Qt::Key_Equal, kNone, 24}, KeyCase{Qt::Key_BracketLeft, kNone, 33},
                      KeyCase{Qt::Key_BracketRight, kNone, 30}, KeyCase{Qt::Key_Backslash, kNone, 42},
                      KeyCase{Qt::Key_Semicolon, kNone, 41}, KeyCase{Qt::Key_Apostrophe, kNone, 39},
                      KeyCase{Qt::Key_Comma, kNone, 43}, KeyCase{Qt::Key_Period, kNone, 47},
                      KeyCase{Qt::Key_Slash, kNone, 44}));
// The keypad modifier decides between two keys with the same Qt key: Key_1 is 18 without it and 83
// with it. Enter gives 76 either way, and Home, Up and Delete keep their navigation codes.
INSTANTIATE_TEST_SUITE_P(
    Keypad, QtKeyTable,
    ::testing::Values(KeyCase{Qt::Key_Asterisk, kKeypad, 67}, KeyCase{Qt::Key_Plus, kKeypad, 69},
                      KeyCase{Qt::Key_Minus, kKeypad, 78}, KeyCase{Qt::Key_Slash, kKeypad, 75},
                      KeyCase{Qt::Key_Period, kKeypad, 65}, KeyCase{Qt::Key_Equal, kKeypad, 81},
                      KeyCase{Qt::Key_Enter, kKeypad, 76}, KeyCase{Qt::Key_Enter, kNone, 76},
                      KeyCase{Qt::Key_0, kKeypad, 82}, KeyCase{Qt::Key_1, kKeypad, 83},
                      KeyCase{Qt::Key_7, kKeypad, 89}, KeyCase{Qt::Key_8, kKeypad, 91},
                      KeyCase{Qt::Key_9, kKeypad, 92}, KeyCase{Qt::Key_Home, kKeypad, 115},
                      KeyCase{Qt::Key_Up, kKeypad, 126}, KeyCase{Qt::Key_Delete, kKeypad, 117}));
INSTANTIATE_TEST_SUITE_P(Unknown, QtKeyTable,
                         ::testing::Values(KeyCase{Qt::Key_Shift, kShift, std::nullopt},
                                           KeyCase{Qt::Key_Control, kNone, std::nullopt},
                                           KeyCase{Qt::Key_Adiaeresis, kNone, std::nullopt},
                                           KeyCase{Qt::Key_unknown, kNone, std::nullopt},
                                           KeyCase{Qt::Key_Eacute, kShift, std::nullopt}));

TEST(QtKeyCodes, EveryKnownCodeRoundTripsThroughItsQtKey)
{
    // Counted because the loop skips codes without a Qt key, so it would pass even if qtKey()
    // returned nothing for each of them.
    int known = 0;
    for (quint16 code = 0; code < 128; ++code) {
        const std::optional<QKeyCombination> key = QtKeyCodes::qtKey(code);
        if (!key)
            continue;
        ++known;
        // The modifiers have to go back in as well: 18 and 83 both belong to Key_1, and only the
        // keypad modifier leads back to 83.
        EXPECT_EQ(QtKeyCodes::keyCode(key->key(), key->keyboardModifiers()), code) << code;
        EXPECT_EQ(QtKeyCodes::isKeypad(code), key->keyboardModifiers() == Qt::KeypadModifier) << code;
    }
    // 26 letters, 10 digits, 11 symbols, 5 named main keys, 17 keypad keys,
    // 20 function keys, 10 navigation keys.
    EXPECT_EQ(known, 99);
}

TEST(QtKeyCodes, CharactersAreTheUnshiftedUsOnes)
{
    EXPECT_EQ(QtKeyCodes::character(0), QChar(u'a'));
    EXPECT_EQ(QtKeyCodes::character(22), QChar(u'6'));
    EXPECT_EQ(QtKeyCodes::character(50), QChar(u'`'));
    EXPECT_EQ(QtKeyCodes::character(83), QChar(u'1'));
    EXPECT_EQ(QtKeyCodes::character(49), QChar(u' '));
    // Keys such as Return, Tab and the arrows give no character, and neither does 1000, which lies
    // far beyond the codes walked above.
    for (const quint16 code : {36, 48, 51, 53, 76, 96, 126, 10, 1000})
        EXPECT_EQ(QtKeyCodes::character(code), std::nullopt) << code;
}

}  // namespace
