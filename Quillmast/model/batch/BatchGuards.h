#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct Alert;
class PaneLocation;
class QObject;
class UserDefaults;
class UserPrompter;

// The checks every command that writes into a pane makes first.
class BatchGuards
{
public:
    // "<name> is read-only" for a pane of a plug-in's file system, which
    // nothing may change; none for every other pane.
    static std::optional<Alert> readOnlyAlert(const PaneLocation& location, QObject* parentWindow = nullptr);
    // True when the pane's file system must not be changed (one contributed
    // by a plug-in), after telling the user so.
    static QCoro::Task<bool> refuseIfReadOnly(UserPrompter& prompter, const PaneLocation& location,
                                              QObject* window = nullptr);
    // The stored Boolean under key; true when absent or of another type.
    static bool shouldConfirmOperation(const UserDefaults& defaults, const QString& key);
};
