/*
 * Builds the two alerts of an encrypted archive and asks them through the window's prompter. A
 * prompt's answer passes through password(), which turns it into an optional, so callers can tell
 * a cancelled prompt from an empty password. The error alert's answer is dropped, because nothing
 * depends on it.
 */
#include "Quillmast/model/archives/ArchivePasswordDialog.h"

#include "Quillmast/model/alerts/DisplayName.h"
#include "Quillmast/model/alerts/UserPrompter.h"

Alert ArchivePasswordDialog::promptAlert(const QString& archiveName, QObject* parentWindow)
{
    Alert alert;
    alert.style = AlertStyle::informational;
    alert.title = QStringLiteral("Password Required");
    alert.informativeText = QStringLiteral("The archive ") + DisplayName::quoted(archiveName)
        + QStringLiteral(" is encrypted.\nPlease enter the password to access its contents.");
    alert.addButton(QStringLiteral("OK"));
    alert.addButton(QStringLiteral("Cancel"));
    // Index 0 is the OK button added first above.
    alert.defaultButton = 0;
    AlertTextField field;
    field.secret = true;
    field.placeholder = QStringLiteral("Enter password");
    alert.textField = field;
    alert.parentWindow = parentWindow;
    return alert;
}

Alert ArchivePasswordDialog::incorrectPasswordAlert(const QString& archiveName, QObject* parentWindow)
{
    return Alert::message(AlertStyle::warning, QStringLiteral("Incorrect Password"),
                          QStringLiteral("The password entered for ") + DisplayName::quoted(archiveName)
                              + QStringLiteral(" is incorrect. Please try again."),
                          parentWindow);
}

std::optional<QString> ArchivePasswordDialog::password(const AlertAnswer& answer)
{
    // Matches the order in promptAlert: if another button were added before OK, pressing OK would
    // count as a cancel here.
    if (answer.response != Alert::firstButtonResponse)
        return std::nullopt;
    return answer.text;
}

QCoro::Task<std::optional<QString>> ArchivePasswordDialog::promptForPassword(UserPrompter& prompter,
                                                                             QString archiveName,
                                                                             QPointer<QObject> parentWindow)
{
    // The task gets a name before it is awaited, since GCC 12 can destroy twice what is created
    // inside a co_await expression.
    auto asking = prompter.ask(promptAlert(archiveName, parentWindow));
    const AlertAnswer answer = co_await asking;
    co_return password(answer);
}

QCoro::Task<> ArchivePasswordDialog::showIncorrectPasswordError(UserPrompter& prompter, QString archiveName,
                                                                QPointer<QObject> parentWindow)
{
    // Named before the co_await for the same reason as in promptForPassword.
    auto asking = prompter.ask(incorrectPasswordAlert(archiveName, parentWindow));
    co_await asking;
}
