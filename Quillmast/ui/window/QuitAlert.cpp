/*
 * Builds the quit question as an alert, awaits the prompter's answer and turns the response code
 * into a QuitAnswer.
 */
#include "Quillmast/ui/window/QuitAlert.h"

#include "Quillmast/model/alerts/UserPrompter.h"

Alert quitAlert(const QuitQuestion& question, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = question.message;
    alert.informativeText = question.informativeText;
    alert.addButton(question.buttons.value(0));
    alert.addButton(question.buttons.value(1));
    alert.defaultButton = 0;
    alert.parentWindow = parentWindow;
    return alert;
}

QCoro::Task<QuitAnswer> askQuitQuestion(UserPrompter& prompter, QPointer<QObject> parentWindow,
                                        QuitQuestion question)
{
    auto asking = prompter.ask(quitAlert(question, parentWindow));
    const AlertAnswer answer = co_await asking;
    // The codes run in button order, so + 1 means the second button; the first button and every
    // other response fall through to keepRunning.
    co_return answer.response == Alert::firstButtonResponse + 1 ? QuitAnswer::quitAndStop
                                                                : QuitAnswer::keepRunning;
}
