#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class PaneLocation;
class QObject;
class UserDefaults;
class UserPrompter;

// The checks every command that writes into a pane makes first.
class BatchGuards
{
public:
    // True when the pane's file system must not be changed (one contributed
    // by a plug-in), after telling the user so.
    static QCoro::Task<bool> refuseIfReadOnly(UserPrompter& prompter, const PaneLocation& location,
                                              QObject* window = nullptr);
    // The stored Boolean under key; true when absent or of another type.
    static bool shouldConfirmOperation(const UserDefaults& defaults, const QString& key);
};
