#pragma once

#include "Quillmast/model/alerts/Alert.h"

#include <qcoro/qcorotask.h>

#include <optional>

class UserPrompter;

// The password prompt of an encrypted archive and the alert after a wrong
// password. The prompt masks what is typed and has no letter keys of its
// own: Return is "OK", Escape "Cancel". What is typed goes to the caller only.
class ArchivePasswordDialog
{
public:
    static Alert promptAlert(const QString& archiveName, QObject* parentWindow = nullptr);
    static Alert incorrectPasswordAlert(const QString& archiveName, QObject* parentWindow = nullptr);
    // The typed password, an empty one included, for "OK"; none otherwise.
    static std::optional<QString> password(const AlertAnswer& answer);

    static QCoro::Task<std::optional<QString>> promptForPassword(UserPrompter& prompter, QString archiveName,
                                                                 QPointer<QObject> parentWindow);
    static QCoro::Task<> showIncorrectPasswordError(UserPrompter& prompter, QString archiveName,
                                                    QPointer<QObject> parentWindow);
};
