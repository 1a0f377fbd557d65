#pragma once

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class UserPrompter;
struct Alert;
struct AlertAnswer;

// Asks for the name of a connection group: a field that offers and
// completes the groups in use, OK and Cancel. A name of only white space
// counts as a cancel.
class GroupNamePrompt
{
public:
    static constexpr int fieldWidth = 260;

    static Alert alert(const QString& title, const QString& message, const QString& initial,
                       const QStringList& groupNames, QObject* parentWindow);
    // The trimmed name, or none for any answer but OK or an empty name.
    static std::optional<QString> nameFrom(const AlertAnswer& answer);

    static QCoro::Task<std::optional<QString>> ask(UserPrompter& prompter, QString title, QString message,
                                                   QString initial, QStringList groupNames,
                                                   QPointer<QObject> parentWindow);
};
