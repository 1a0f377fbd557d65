#include "Quillmast/ui/window/QuitAlert.h"

#include "Quillmast/model/window/QuitCheck.h"
#include "tests/Quillmast/ui/ShownWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct QuitButtonCase
{
    const char* button;
    QuitAnswer answer;
};

class QuitAlertTest : public ::testing::TestWithParam<QuitButtonCase>
{
};

// The answer is read while the box is still there: it is deleted on close,
// before the asking coroutine goes on.
TEST_P(QuitAlertTest, theClickedButtonIsTheAnswer)
{
    auto answer = askQuitQuestion(nullptr,
                                  {QStringLiteral("Quit?"),
                                   QStringLiteral("Two copies run."),
                                   {QStringLiteral("Keep Running"), QStringLiteral("Quit and Stop")}});
    QMessageBox* box = test::shownWindow<QMessageBox>();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QLatin1String(GetParam().button))
            button->click();
    }
    // The event loop deletes the closed box before the answer is awaited.
    QTest::qWait(0);
    EXPECT_EQ(QCoro::waitFor(answer), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, QuitAlertTest,
                         ::testing::Values(QuitButtonCase{"Keep Running", QuitAnswer::keepRunning},
                                           QuitButtonCase{"Quit and Stop", QuitAnswer::quitAndStop}));

}  // namespace
