/*
 * Asks a quit question through a scripted prompter and checks both directions: how the question is
 * laid out as an alert, and which quit answer each reply becomes. Each parameter case supplies one
 * reply and the answer expected from it.
 */
#include "Quillmast/ui/window/QuitAlert.h"

#include "Quillmast/model/window/QuitCheck.h"
#include "tests/Quillmast/alerts/ScriptedPrompter.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace {

struct QuitAnswerCase
{
    const char* name;
    AlertAnswer answer;
    QuitAnswer expected;
};

void PrintTo(const QuitAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitAlertTest : public ::testing::TestWithParam<QuitAnswerCase>
{
protected:
    // The order matters: replies are given by index, so 0 is Keep Running and 1 is Quit and Stop.
    QuitQuestion m_question{QStringLiteral("Quit?"),
                            QStringLiteral("Two copies run."),
                            {QStringLiteral("Keep Running"), QStringLiteral("Quit and Stop")}};
};

// Asked through the prompter, the question gets the letter keys every alert
// has, and a script can answer it.
TEST_P(QuitAlertTest, TheAnswerComesThroughThePrompter)
{
    test::ScriptedPrompter prompter;
    prompter.expect(QStringLiteral("Quit?"), GetParam().answer);
    EXPECT_EQ(QCoro::waitFor(askQuitQuestion(prompter, nullptr, m_question)), GetParam().expected);
    ASSERT_EQ(prompter.asked().size(), 1);
    const Alert& asked = prompter.asked().at(0);
    EXPECT_EQ(asked.style, AlertStyle::warning);
    EXPECT_EQ(asked.informativeText, QStringLiteral("Two copies run."));
    EXPECT_EQ(asked.buttonTitles(), m_question.buttons);
    // Return falls on the button that keeps the application running.
    EXPECT_EQ(asked.defaultButton, 0);
}

// Closing the alert without choosing counts as keeping on, the same as button 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuitAlertTest,
    ::testing::Values(QuitAnswerCase{"keep", AlertAnswer::button(0), QuitAnswer::keepRunning},
                      QuitAnswerCase{"stop", AlertAnswer::button(1), QuitAnswer::quitAndStop},
                      QuitAnswerCase{"closed", AlertAnswer::dismissed(), QuitAnswer::keepRunning}));

}  // namespace
