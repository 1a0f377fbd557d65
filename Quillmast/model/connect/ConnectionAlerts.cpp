/*
 * Builds the alerts of connecting, saving and deleting as values for a caller to show. Two helpers
 * shape them: notice makes the plain messages and deleteQuestion the two-button questions. Both
 * attach the letter keys, so a new alert made through either of them gets the keys as well.
 */
#include "Quillmast/model/connect/ConnectionAlerts.h"

#include "Quillmast/model/alerts/AlertLetterKeys.h"
#include "Quillmast/model/connect/FailureLines.h"

namespace ConnectionAlerts {

namespace {

Alert notice(AlertStyle style, const QString& title, const QString& info, QObject* window)
{
    Alert alert = Alert::message(style, title, info, window);
    AlertLetterKeys::attach(alert);
    return alert;
}

Alert deleteQuestion(const QString& info, QObject* window)
{
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.title = QStringLiteral("Delete Saved Connection?");
    alert.informativeText = info;
    alert.addButton(QStringLiteral("Delete"));
    alert.addButton(QStringLiteral("Cancel"));
    // An index into the buttons in the order added: 0 is Delete, so swapping the addButton calls
    // would change the default.
    alert.defaultButton = 0;
    alert.parentWindow = window;
    AlertLetterKeys::attach(alert);
    return alert;
}

}  // namespace

Alert connectionFailed(const QString& info, QObject* window)
{
    const FailureLines failure = FailureLines::of(info);
    Alert alert = notice(AlertStyle::warning, QStringLiteral("Connection Failed"), failure.line, window);
    // notice has no parameter for details, so they are set on the finished alert.
    alert.detailedText = failure.details;
    return alert;
}

Alert couldNotConnect(bool typedSecret, const QString& reason, QObject* window)
{
    return notice(AlertStyle::warning,
                  typedSecret ? QStringLiteral("Couldn\u2019t Connect")
                              : QStringLiteral("Couldn\u2019t Reconnect"),
                  reason, window);
}

Alert deleteSavedConnection(QObject* window)
{
    return deleteQuestion(QStringLiteral("This will remove the saved credentials from your Keychain."),
                          window);
}

Alert deleteNamedConnection(const QString& name)
{
    return deleteQuestion(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name), nullptr);
}

Alert saveFailed(const QString& connection, const QString& reason, QObject* window)
{
    // Both values go into one arg call, so a "%2" inside the connection name stays as text instead
    // of being replaced by the reason.
    return notice(
        AlertStyle::warning, QStringLiteral("Connection Not Saved"),
        QStringLiteral("The connection to %1 is open, but it could not be saved to the keychain: %2")
            .arg(connection, reason),
        window);
}

Alert invalidServerAddress(const QString& reason, QObject* window)
{
    return notice(AlertStyle::warning, QStringLiteral("Invalid Server Address"), reason, window);
}

}  // namespace ConnectionAlerts
