/*
 * Maps Qt keys to stored key codes and back by linear search through constant tables. The main
 * table serves both directions, while the folding table is used only from Qt to code, after the
 * main table has failed. A shifted symbol therefore comes back as its unshifted key: Key_Exclam
 * gives code 18, and code 18 gives Key_1. The caller must keep Shift itself, since only the key is
 * translated here.
 */
#include "Quillmast/model/keyboard/QtKeyCodes.h"

#include <array>

namespace {

// Code and the pair of qtKey and keypad are each unique in the table below. Keep it so when adding
// a row: the searches stop at the first match, and a key could otherwise not be turned into a Qt
// key and back to the same code.
struct KeyEntry
{
    quint16 code;
    int qtKey;
    // Separates keys that share a Qt key: Key_1 is code 18 in the digit row and 83 on the keypad.
    bool keypad;
    // The unshifted US character, or 0 for a key that types none.
    char16_t character;
};

// Every key a binding can name, by its position on a US ANSI keyboard.
constexpr std::array kKeys{
    KeyEntry{0, Qt::Key_A, false, u'a'},
    KeyEntry{1, Qt::Key_S, false, u's'},
    KeyEntry{2, Qt::Key_D, false, u'd'},
    KeyEntry{3, Qt::Key_F, false, u'f'},
    KeyEntry{4, Qt::Key_H, false, u'h'},
    KeyEntry{5, Qt::Key_G, false, u'g'},
    KeyEntry{6, Qt::Key_Z, false, u'z'},
    KeyEntry{7, Qt::Key_X, false, u'x'},
    KeyEntry{8, Qt::Key_C, false, u'c'},
    KeyEntry{9, Qt::Key_V, false, u'v'},
    KeyEntry{11, Qt::Key_B, false, u'b'},
    KeyEntry{12, Qt::Key_Q, false, u'q'},
    KeyEntry{13, Qt::Key_W, false, u'w'},
    KeyEntry{14, Qt::Key_E, false, u'e'},
    KeyEntry{15, Qt::Key_R, false, u'r'},
    KeyEntry{16, Qt::Key_Y, false, u'y'},
    KeyEntry{17, Qt::Key_T, false, u't'},
    KeyEntry{18, Qt::Key_1, false, u'1'},
    KeyEntry{19, Qt::Key_2, false, u'2'},
    KeyEntry{20, Qt::Key_3, false, u'3'},
    KeyEntry{21, Qt::Key_4, false, u'4'},
    KeyEntry{22, Qt::Key_6, false, u'6'},
    KeyEntry{23, Qt::Key_5, false, u'5'},
    KeyEntry{24, Qt::Key_Equal, false, u'='},
    KeyEntry{25, Qt::Key_9, false, u'9'},
    KeyEntry{26, Qt::Key_7, false, u'7'},
    KeyEntry{27, Qt::Key_Minus, false, u'-'},
    KeyEntry{28, Qt::Key_8, false, u'8'},
    KeyEntry{29, Qt::Key_0, false, u'0'},
    KeyEntry{30, Qt::Key_BracketRight, false, u']'},
    KeyEntry{31, Qt::Key_O, false, u'o'},
    KeyEntry{32, Qt::Key_U, false, u'u'},
    KeyEntry{33, Qt::Key_BracketLeft, false, u'['},
    KeyEntry{34, Qt::Key_I, false, u'i'},
    KeyEntry{35, Qt::Key_P, false, u'p'},
    KeyEntry{36, Qt::Key_Return, false, 0},
    KeyEntry{37, Qt::Key_L, false, u'l'},
    KeyEntry{38, Qt::Key_J, false, u'j'},
    KeyEntry{39, Qt::Key_Apostrophe, false, u'\''},
    KeyEntry{40, Qt::Key_K, false, u'k'},
    KeyEntry{41, Qt::Key_Semicolon, false, u';'},
    KeyEntry{42, Qt::Key_Backslash, false, u'\\'},
    KeyEntry{43, Qt::Key_Comma, false, u','},
    KeyEntry{44, Qt::Key_Slash, false, u'/'},
    KeyEntry{45, Qt::Key_N, false, u'n'},
    KeyEntry{46, Qt::Key_M, false, u'm'},
    KeyEntry{47, Qt::Key_Period, false, u'.'},
    KeyEntry{48, Qt::Key_Tab, false, 0},
    KeyEntry{49, Qt::Key_Space, false, u' '},
    KeyEntry{50, Qt::Key_QuoteLeft, false, u'`'},
    KeyEntry{51, Qt::Key_Backspace, false, 0},
    KeyEntry{53, Qt::Key_Escape, false, 0},
    KeyEntry{65, Qt::Key_Period, true, u'.'},
    KeyEntry{67, Qt::Key_Asterisk, true, u'*'},
    KeyEntry{69, Qt::Key_Plus, true, u'+'},
    KeyEntry{75, Qt::Key_Slash, true, u'/'},
    KeyEntry{76, Qt::Key_Enter, true, 0},
    KeyEntry{78, Qt::Key_Minus, true, u'-'},
    KeyEntry{81, Qt::Key_Equal, true, u'='},
    KeyEntry{82, Qt::Key_0, true, u'0'},
    KeyEntry{83, Qt::Key_1, true, u'1'},
    KeyEntry{84, Qt::Key_2, true, u'2'},
    KeyEntry{85, Qt::Key_3, true, u'3'},
    KeyEntry{86, Qt::Key_4, true, u'4'},
    KeyEntry{87, Qt::Key_5, true, u'5'},
    KeyEntry{88, Qt::Key_6, true, u'6'},
    KeyEntry{89, Qt::Key_7, true, u'7'},
    KeyEntry{91, Qt::Key_8, true, u'8'},
    KeyEntry{92, Qt::Key_9, true, u'9'},
    KeyEntry{96, Qt::Key_F5, false, 0},
    KeyEntry{97, Qt::Key_F6, false, 0},
    KeyEntry{98, Qt::Key_F7, false, 0},
    KeyEntry{99, Qt::Key_F3, false, 0},
    KeyEntry{100, Qt::Key_F8, false, 0},
    KeyEntry{101, Qt::Key_F9, false, 0},
    KeyEntry{103, Qt::Key_F11, false, 0},
    KeyEntry{105, Qt::Key_F13, false, 0},
    KeyEntry{106, Qt::Key_F16, false, 0},
    KeyEntry{107, Qt::Key_F14, false, 0},
    KeyEntry{109, Qt::Key_F10, false, 0},
    KeyEntry{111, Qt::Key_F12, false, 0},
    KeyEntry{113, Qt::Key_F15, false, 0},
    KeyEntry{114, Qt::Key_Insert, false, 0},
    KeyEntry{115, Qt::Key_Home, false, 0},
    KeyEntry{116, Qt::Key_PageUp, false, 0},
    KeyEntry{117, Qt::Key_Delete, false, 0},
    KeyEntry{118, Qt::Key_F4, false, 0},
    KeyEntry{119, Qt::Key_End, false, 0},
    KeyEntry{120, Qt::Key_F2, false, 0},
    KeyEntry{121, Qt::Key_PageDown, false, 0},
    KeyEntry{122, Qt::Key_F1, false, 0},
    KeyEntry{123, Qt::Key_Left, false, 0},
    KeyEntry{124, Qt::Key_Right, false, 0},
    KeyEntry{125, Qt::Key_Down, false, 0},
    KeyEntry{126, Qt::Key_Up, false, 0},
    KeyEntry{64, Qt::Key_F17, false, 0},
    KeyEntry{79, Qt::Key_F18, false, 0},
    KeyEntry{80, Qt::Key_F19, false, 0},
    KeyEntry{90, Qt::Key_F20, false, 0},
};

// A row here takes effect only if its Qt key has no non-keypad row in kKeys. Key_Asterisk and
// Key_Plus qualify because their rows there are keypad ones.
struct FoldedKey
{
    int qtKey;
    quint16 code;
};

// What a US keyboard sends with Shift held, folded back to the key that
// carries it; Shift itself stays in the modifiers.
constexpr std::array kFolded{
    FoldedKey{Qt::Key_Exclam, 18},     FoldedKey{Qt::Key_At, 19},         FoldedKey{Qt::Key_NumberSign, 20},
    FoldedKey{Qt::Key_Dollar, 21},     FoldedKey{Qt::Key_Percent, 23},    FoldedKey{Qt::Key_AsciiCircum, 22},
    FoldedKey{Qt::Key_Ampersand, 26},  FoldedKey{Qt::Key_Asterisk, 28},   FoldedKey{Qt::Key_ParenLeft, 25},
    FoldedKey{Qt::Key_ParenRight, 29}, FoldedKey{Qt::Key_Underscore, 27}, FoldedKey{Qt::Key_Plus, 24},
    FoldedKey{Qt::Key_BraceLeft, 33},  FoldedKey{Qt::Key_BraceRight, 30}, FoldedKey{Qt::Key_Bar, 42},
    FoldedKey{Qt::Key_Colon, 41},      FoldedKey{Qt::Key_QuoteDbl, 39},   FoldedKey{Qt::Key_Less, 43},
    FoldedKey{Qt::Key_Greater, 47},    FoldedKey{Qt::Key_Question, 44},   FoldedKey{Qt::Key_AsciiTilde, 50},
    FoldedKey{Qt::Key_Backtab, 48},    FoldedKey{Qt::Key_Help, 114},      FoldedKey{Qt::Key_Enter, 76},
};

// The pointer leads into the constant table, so it stays valid and is not owned by the caller. It
// is null for an unknown code.
const KeyEntry* entryOf(quint16 code)
{
    for (const KeyEntry& entry : kKeys) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// Code 0 is the A key, so a missing key has to be an empty optional and cannot be reported as 0.
std::optional<quint16> codeOf(int qtKey, bool keypad)
{
    for (const KeyEntry& entry : kKeys) {
        if (entry.qtKey == qtKey && entry.keypad == keypad)
            return entry.code;
    }
    return std::nullopt;
}

}  // namespace

// Tries the keypad rows, then the ordinary rows, then the folded symbols. The order decides what a
// key means: Key_Plus is 69 with the keypad modifier, but without it falls through to 24, the =
// key.
std::optional<quint16> QtKeyCodes::keyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        // This tests whether a code was found, not its value, so code 0 would pass as well.
        if (const std::optional<quint16> code = codeOf(qtKey, true))
            return code;
        // With Num Lock off the keypad sends Home, End, arrows and so on.
    }
    // Also reached by keypad keys without a keypad row: Key_Home with the keypad modifier becomes
    // 115, the ordinary Home.
    if (const std::optional<quint16> code = codeOf(qtKey, false))
        return code;
    // Key_Enter is listed here too, so it gives 76 even when the event lacks the keypad modifier,
    // which the kKeys row requires.
    for (const FoldedKey& folded : kFolded) {
        if (folded.qtKey == qtKey)
            return folded.code;
    }
    return std::nullopt;
}

std::optional<QKeyCombination> QtKeyCodes::qtKey(quint16 keyCode)
{
    const KeyEntry* entry = entryOf(keyCode);
    if (!entry)
        return std::nullopt;
    // The keypad modifier has to go along, or keyCode would read the result as the ordinary key:
    // code 83 gives Key_1 with the modifier, and without it Key_1 would come back as 18.
    return QKeyCombination(entry->keypad ? Qt::KeypadModifier : Qt::NoModifier, Qt::Key(entry->qtKey));
}

std::optional<QChar> QtKeyCodes::character(quint16 keyCode)
{
    const KeyEntry* entry = entryOf(keyCode);
    // An unknown code and a key that types nothing give the same empty result. Space does count as
    // a character, and keypad keys return theirs, so 83 gives '1' as 18 does.
    if (!entry || entry->character == 0)
        return std::nullopt;
    return QChar(entry->character);
}

bool QtKeyCodes::isKeypad(quint16 keyCode)
{
    const KeyEntry* entry = entryOf(keyCode);
    // The null test comes first, so an unknown code is reported as not on the keypad.
    return entry && entry->keypad;
}
