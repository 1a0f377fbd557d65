/*
 * Pins down how a keyboard shortcut record is compared, shown, matched to Qt and stored as JSON. A
 * record is either a chord, made of a numeric key code and ModifierFlags, or a typed sequence such
 * as "gg". The later expectations rest on the flags' bit values and on their mapping to Qt
 * modifiers, which the first two tests fix. Tables of cases then run displayString(),
 * menuEquivalent() and fromJson(), with a PrintTo() for each case type so that a failure names its
 * case.
 */
#include "Quillmast/model/keyboard/CustomKeyboardShortcut.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>

namespace {

constexpr ModifierFlags kAll
    = ModifierFlags::command | ModifierFlags::option | ModifierFlags::control | ModifierFlags::shift;

// Builds a sequence record, in which "^" before a character stands for Super on that key.
CustomKeyboardShortcut typed(const char* sequence)
{
    return CustomKeyboardShortcut::typed(QString::fromLatin1(sequence));
}

TEST(ModifierFlags, BehaveAsASetOfFourBits)
{
    const ModifierFlags commandShift = ModifierFlags::command | ModifierFlags::shift;
    EXPECT_EQ(commandShift.rawValue, 9u);
    EXPECT_EQ(kAll.rawValue, 15u);
    EXPECT_TRUE(commandShift.contains(ModifierFlags::shift));
    EXPECT_FALSE(commandShift.contains(ModifierFlags::shift | ModifierFlags::option));
    EXPECT_TRUE(commandShift.isDisjoint(ModifierFlags::option | ModifierFlags::control));
    EXPECT_EQ(commandShift - ModifierFlags::shift, ModifierFlags(ModifierFlags::command));
    // Shift is on both sides and cancels out, leaving command from the left and option from the
    // right.
    EXPECT_EQ(commandShift ^ (ModifierFlags::shift | ModifierFlags::option),
              ModifierFlags::command | ModifierFlags::option);
    EXPECT_EQ(commandShift & ModifierFlags::shift, ModifierFlags(ModifierFlags::shift));
    ModifierFlags flags;
    EXPECT_TRUE(flags.isEmpty());
    flags.insert(ModifierFlags::control);
    flags.remove(ModifierFlags::control);
    EXPECT_TRUE(flags.isEmpty());
    // A raw bit outside the four named ones is kept and takes part in comparison.
    EXPECT_NE(ModifierFlags::fromRaw(16), ModifierFlags());
}

TEST(ModifierFlags, MapToQtModifiersKeepingAllFourApart)
{
    EXPECT_EQ(ModifierFlags::fromQt(Qt::ControlModifier), ModifierFlags(ModifierFlags::command));
    EXPECT_EQ(ModifierFlags::fromQt(Qt::AltModifier), ModifierFlags(ModifierFlags::option));
    EXPECT_EQ(ModifierFlags::fromQt(Qt::MetaModifier), ModifierFlags(ModifierFlags::control));
    EXPECT_EQ(ModifierFlags::fromQt(Qt::ShiftModifier), ModifierFlags(ModifierFlags::shift));
    EXPECT_TRUE(ModifierFlags::fromQt(Qt::KeypadModifier | Qt::GroupSwitchModifier).isEmpty());
    EXPECT_EQ(kAll.toQt(), Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    // Raw value 17 holds the unnamed bit 16 and command; just command reaches Qt.
    EXPECT_EQ(ModifierFlags::fromRaw(16 | 1).toQt(), Qt::ControlModifier);
}

// One shortcut and the text expected for it, in UTF-16 because the keypad minus is written with
// U+2212.
struct DisplayCase
{
    CustomKeyboardShortcut shortcut;
    const char16_t* text;
};

// GoogleTest finds this overload through the type's namespace and uses it to print a failing
// parameter.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    PrintTo(c.shortcut, os);
}

class ShortcutDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(ShortcutDisplay, ReadsAsThisDesktopWritesKeys)
{
    EXPECT_EQ(GetParam().shortcut.displayString(), QString::fromUtf16(GetParam().text));
}

// Modifiers come out in the order Ctrl, Alt, Shift, Super. Key codes without a name, here 10 and
// 500, read as "?". In sequences a caret joins the next key, so "^x^f" becomes "Super+X Super+F";
// a doubled caret counts once, and a trailing one, as in "x^", is dropped. The sequence "gg",
// which has no caret, keeps its letters as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutDisplay,
    ::testing::Values(DisplayCase{{0, kAll}, u"Ctrl+Alt+Shift+Super+A"},
                      DisplayCase{{0, ModifierFlags::shift}, u"Shift+A"},
                      DisplayCase{{48, ModifierFlags::control | ModifierFlags::shift}, u"Shift+Super+Tab"},
                      DisplayCase{{126, ModifierFlags::command}, u"Ctrl+Up"}, DisplayCase{{36}, u"Return"},
                      DisplayCase{{49}, u"Space"}, DisplayCase{{51}, u"Backspace"}, DisplayCase{{53}, u"Esc"},
                      DisplayCase{{117}, u"Del"}, DisplayCase{{114}, u"Ins"}, DisplayCase{{116}, u"PgUp"},
                      DisplayCase{{121}, u"PgDown"}, DisplayCase{{115}, u"Home"}, DisplayCase{{119}, u"End"},
                      DisplayCase{{122}, u"F1"}, DisplayCase{{111}, u"F12"}, DisplayCase{{105}, u"F13"},
                      DisplayCase{{90}, u"F20"}, DisplayCase{{67}, u"Num*"}, DisplayCase{{69}, u"Num+"},
                      DisplayCase{{78}, u"Num\u2212"}, DisplayCase{{83}, u"1"}, DisplayCase{{76}, u"Enter"},
                      DisplayCase{{50}, u"`"}, DisplayCase{{42, ModifierFlags::control}, u"Super+\\"},
                      DisplayCase{{41, ModifierFlags::shift}, u"Shift+;"}, DisplayCase{{10}, u"?"},
                      DisplayCase{{500, ModifierFlags::option}, u"Alt+?"}, DisplayCase{typed("gg"), u"gg"},
                      DisplayCase{typed("^x^f"), u"Super+X Super+F"}, DisplayCase{typed("^xk"), u"Super+X K"},
                      DisplayCase{typed("^^x"), u"Super+X"}, DisplayCase{typed("x^"), u"X"},
                      DisplayCase{typed(""), u""}));

TEST(ShortcutDisplay, KeyNamesAgreeWithTheMenus)
{
    // A menu shows its QKeySequence; the shortcut sheet must say the same.
    const std::pair<quint16, int> keys[] = {
        {36, Qt::Key_Return},  {48, Qt::Key_Tab},       {49, Qt::Key_Space},     {51, Qt::Key_Backspace},
        {53, Qt::Key_Escape},  {114, Qt::Key_Insert},   {115, Qt::Key_Home},     {116, Qt::Key_PageUp},
        {117, Qt::Key_Delete}, {119, Qt::Key_End},      {121, Qt::Key_PageDown}, {123, Qt::Key_Left},
        {124, Qt::Key_Right},  {125, Qt::Key_Down},     {126, Qt::Key_Up},       {122, Qt::Key_F1},
        {101, Qt::Key_F9},     {90, Qt::Key_F20},       {0, Qt::Key_A},          {50, Qt::Key_QuoteLeft},
        {24, Qt::Key_Equal},   {42, Qt::Key_Backslash}, {76, Qt::Key_Enter},
    };
    for (const auto& key : keys) {
        // The Super modifier is not in the comparison: Qt's own text calls it "Meta" outside
        // macOS, while displayString() writes "Super".
        const QString menuText
            = QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier,
                                           Qt::Key(key.second)))
                  .toString(QKeySequence::NativeText);
        EXPECT_EQ(CustomKeyboardShortcut(
                      key.first, ModifierFlags::command | ModifierFlags::option | ModifierFlags::shift)
                      .displayString(),
                  menuText)
            << key.first;
    }
}

struct MenuCase
{
    CustomKeyboardShortcut shortcut;
    std::optional<QKeyCombination> equivalent;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    PrintTo(c.shortcut, os);
}

class MenuEquivalent : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P(MenuEquivalent, GivesTheQtKeyAndModifiers)
{
    EXPECT_EQ(GetParam().shortcut.menuEquivalent(), GetParam().equivalent);
}

// Keypad keys such as 67 and 76 have a display text but no menu equivalent. None is given either
// for a key code without a name (10) or for a typed sequence, which is more than one key press.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuEquivalent,
    ::testing::Values(
        MenuCase{{96, ModifierFlags::command}, QKeyCombination(Qt::ControlModifier, Qt::Key_F5)},
        MenuCase{{36}, QKeyCombination(Qt::Key_Return)},
        MenuCase{{5, ModifierFlags::shift | ModifierFlags::command},
                 QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_G)},
        MenuCase{{50, ModifierFlags::control}, QKeyCombination(Qt::MetaModifier, Qt::Key_QuoteLeft)},
        MenuCase{{126, ModifierFlags::option}, QKeyCombination(Qt::AltModifier, Qt::Key_Up)},
        MenuCase{{105}, QKeyCombination(Qt::Key_F13)}, MenuCase{{67}, std::nullopt},
        MenuCase{{83}, std::nullopt}, MenuCase{{76}, std::nullopt}, MenuCase{{10}, std::nullopt},
        MenuCase{typed("gg"), std::nullopt}));

TEST(CustomKeyboardShortcut, ChordsAndSequencesAreDifferentRecords)
{
    const CustomKeyboardShortcut sequence = typed("gg");
    EXPECT_TRUE(sequence.isSequence());
    // A sequence leaves the chord fields at zero, and key code 0 is also the A key, so
    // isSequence() is what tells the two apart.
    EXPECT_EQ(sequence.keyCode, 0);
    EXPECT_TRUE(sequence.modifiers.isEmpty());
    EXPECT_FALSE(CustomKeyboardShortcut(0).isSequence());
    EXPECT_NE(sequence, CustomKeyboardShortcut(0));
    // Even an empty sequence is not the A chord: having a sequence counts, not its length.
    EXPECT_NE(typed(""), CustomKeyboardShortcut(0));
    EXPECT_NE(sequence, typed("g"));
    EXPECT_NE(CustomKeyboardShortcut(5), CustomKeyboardShortcut(5, ModifierFlags::shift));
}

TEST(CustomKeyboardShortcut, ComesFromAQtKeyPress)
{
    // The shifted symbol goes back to the key that carries it: "!" with Shift becomes key 18, the
    // same code as the digit 1.
    EXPECT_EQ(CustomKeyboardShortcut::fromQtKey(Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier),
              CustomKeyboardShortcut(18, ModifierFlags::shift | ModifierFlags::command));
    // The keypad flag selects the keypad's own code, 67, and leaves no modifier behind.
    EXPECT_EQ(CustomKeyboardShortcut::fromQtKey(Qt::Key_Asterisk, Qt::KeypadModifier),
              CustomKeyboardShortcut(67));
    EXPECT_EQ(CustomKeyboardShortcut::fromQtKey(Qt::Key_F9, Qt::AltModifier),
              CustomKeyboardShortcut(101, ModifierFlags::option));
    EXPECT_EQ(CustomKeyboardShortcut::fromQtKey(Qt::Key_Shift, Qt::ShiftModifier), std::nullopt);
}

struct JsonCase
{
    const char* json;
    std::optional<CustomKeyboardShortcut> decoded;
};

void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.json;
}

class ShortcutJson : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P(ShortcutJson, DecodesOnlyWellFormedObjects)
{
    // The text is wrapped in an array because a QJsonDocument holds an object or array at its top
    // level; the bare string case could not be parsed alone. Element 0 is then the value under
    // test.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + GetParam().json + "]");
    // Without this a mistyped case could pass as one that decodes to nothing.
    ASSERT_TRUE(document.isArray()) << GetParam().json;
    EXPECT_EQ(CustomKeyboardShortcut::fromJson(document.array().at(0)), GetParam().decoded);
}

// Key codes run from 0 to 65535 and must be whole numbers, so 65536, -1 and 1.5 are refused.
// Modifiers take the full unsigned 32-bit range, unknown bits included. Both members are required.
// A null sequence counts as absent and gives a chord, while a numeric one rejects the whole
// object.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutJson,
    ::testing::Values(JsonCase{R"({"keyCode": 96, "modifiers": 1})",
                               CustomKeyboardShortcut(96, ModifierFlags::command)},
                      JsonCase{R"({"keyCode": 96, "modifiers": 1, "sequence": null})",
                               CustomKeyboardShortcut(96, ModifierFlags::command)},
                      JsonCase{R"({"keyCode": 0, "modifiers": 0, "sequence": "^xu"})", typed("^xu")},
                      JsonCase{R"({"keyCode": 65535, "modifiers": 4294967295})",
                               CustomKeyboardShortcut(65535, ModifierFlags::fromRaw(0xFFFFFFFF))},
                      JsonCase{R"({"keyCode": 65536, "modifiers": 0})", std::nullopt},
                      JsonCase{R"({"keyCode": -1, "modifiers": 0})", std::nullopt},
                      JsonCase{R"({"keyCode": 1.5, "modifiers": 0})", std::nullopt},
                      JsonCase{R"({"keyCode": 1, "modifiers": -1})", std::nullopt},
                      JsonCase{R"({"keyCode": "1", "modifiers": 0})", std::nullopt},
                      JsonCase{R"({"modifiers": 0})", std::nullopt},
                      JsonCase{R"({"keyCode": 1})", std::nullopt},
                      JsonCase{R"({"keyCode": 1, "modifiers": 0, "sequence": 7})", std::nullopt},
                      JsonCase{R"([1, 0])", std::nullopt}, JsonCase{R"("gg")", std::nullopt}));

TEST(ShortcutJson, WritesASequenceMemberOnlyForSequences)
{
    const QJsonObject chord
        = CustomKeyboardShortcut(6, ModifierFlags::shift | ModifierFlags::command).toJson();
    // Whole objects are compared, so a "sequence" member on a chord, even a null one, would fail.
    // The 9 is command (1) plus shift (8).
    EXPECT_EQ(chord, (QJsonObject{{QStringLiteral("keyCode"), 6}, {QStringLiteral("modifiers"), 9}}));
    const QJsonObject sequence = typed("^xu").toJson();
    EXPECT_EQ(sequence.value(QStringLiteral("sequence")).toString(), QStringLiteral("^xu"));
    // The empty sequence is included to check that it comes back as a sequence and not as key 0.
    for (const CustomKeyboardShortcut& shortcut : {CustomKeyboardShortcut(6, kAll), typed("^xu"), typed("")})
        EXPECT_EQ(CustomKeyboardShortcut::fromJson(shortcut.toJson()), shortcut);
}

}  // namespace
