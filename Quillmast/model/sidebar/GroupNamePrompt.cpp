/*
 * Builds the dialog that asks for a group name and reads its answer: ask hands the finished alert
 * to the prompter, waits, and passes the reply through nameFrom.
 */
#include "Quillmast/model/sidebar/GroupNamePrompt.h"

#include "Quillmast/model/alerts/UserPrompter.h"

Alert GroupNamePrompt::alert(const QString& title, const QString& message, const QString& initial,
                             const QStringList& groupNames, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = title;
    alert.informativeText = message;
    alert.addButton(QStringLiteral("OK"));
    alert.addButton(QStringLiteral("Cancel"));
    // Counts from zero in the order of the addButton calls, so this is OK. nameFrom also takes the
    // first button as consent, so OK must stay first.
    alert.defaultButton = 0;
    AlertTextField field;
    field.initialText = initial;
    field.history = groupNames;
    field.dropDown = true;
    field.width = fieldWidth;
    alert.textField = field;
    alert.parentWindow = parentWindow;
    return alert;
}

std::optional<QString> GroupNamePrompt::nameFrom(const AlertAnswer& answer)
{
    if (answer.response != Alert::firstButtonResponse)
        return std::nullopt;
    const QString name = answer.text.trimmed();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// The texts are taken by value because the coroutine can outlive the caller's arguments; the
// prompter is a reference and must live until the answer arrives.
QCoro::Task<std::optional<QString>> GroupNamePrompt::ask(UserPrompter& prompter, QString title,
                                                         QString message, QString initial,
                                                         QStringList groupNames,
                                                         QPointer<QObject> parentWindow)
{
    auto asking = prompter.ask(alert(title, message, initial, groupNames, parentWindow));
    const AlertAnswer answer = co_await asking;
    co_return nameFrom(answer);
}
