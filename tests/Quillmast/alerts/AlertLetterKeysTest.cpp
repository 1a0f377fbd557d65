/*
 * Checks which keyboard letter each alert button gets. The table feeds lists of titles to
 * assignLetters() and compares the result as one string; two further tests run attach() on a whole
 * alert, with a check box and with a text field.
 */
#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/alerts/Alert.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct LettersCase
{
    const char* name;
    QStringList titles;
    QString letters;  // One character per title; a space for none.
};

class AlertLetterKeysTest : public ::testing::TestWithParam<LettersCase>
{
};

// Letters go out in title order and ignore case. In "errorDialog", Skip takes 's', so Skip All
// falls to 'a' and Abort, finding 'a' gone, to 'b'. In "noLetterLeft", "A" has nothing but the
// letter that "a" already holds and gets none, shown as a space.
TEST_P(AlertLetterKeysTest, earlierButtonsAndSignificantInitialsWin)
{
    const LettersCase& c = GetParam();
    QString letters;
    for (const std::optional<QChar>& letter : AlertLetterKeys::assignLetters(c.titles))
        letters.append(letter.value_or(QLatin1Char(' ')));
    EXPECT_EQ(letters, c.letters);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, AlertLetterKeysTest,
    ::testing::Values(
        LettersCase{"sameInitial", {"Save", "Stop"}, "st"},
        LettersCase{"skippedWordGivesNoInitial", {"Trash", "Move to Trash"}, "tm"},
        LettersCase{"skippedWordLettersStillServe", {"Move", "Nope", "Move On"}, "mno"},
        LettersCase{"folderConflict",
                    {"Overwrite", "Skip", "Rename", "Merge", "Cancel", "Apply to all conflicts"},
                    "osrmca"},
        LettersCase{"fileConflict",
                    {"Overwrite", "Skip", "Rename", "Overwrite if Newer", "Cancel", "Apply to all conflicts"},
                    "osrnca"},
        LettersCase{"errorDialog", {"Retry", "Skip", "Skip All", "Abort"}, "rsab"},
        LettersCase{"nonAsciiOnly", {"\u65E5\u672C", "\u00C9t\u00E9"}, " t"},
        LettersCase{"noLetterLeft", {"a", "A", "Ok"}, "a o"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlertLetterKeysAttachTest, theCheckBoxComesAfterTheButtons)
{
    Alert alert;
    alert.addButton(QStringLiteral("Apply"));
    alert.checkBox = AlertCheckBox{QStringLiteral("Apply to all"), false, {}};

    AlertLetterKeys::attach(alert);

    EXPECT_EQ(alert.buttons.first().letter, QChar(u'a'));
    // The button has taken 'a', so the check box moves on to the next letter of "Apply".
    EXPECT_EQ(alert.checkBox->letter, QChar(u'p'));
}

TEST(AlertLetterKeysAttachTest, anAlertWithATextFieldGetsNoLetters)
{
    Alert alert;
    alert.addButton(QStringLiteral("Create"));
    alert.addButton(QStringLiteral("Cancel"));
    // Set beforehand to show that attach() clears letters that are already there, rather than just
    // adding none.
    alert.buttons.first().letter = QChar(u'c');
    alert.textField = AlertTextField{QStringLiteral("New Folder"), false};

    AlertLetterKeys::attach(alert);

    EXPECT_EQ(alert.buttons.at(0).letter, std::nullopt);
    EXPECT_EQ(alert.buttons.at(1).letter, std::nullopt);
}

}  // namespace
