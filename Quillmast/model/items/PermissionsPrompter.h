#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// What the permissions dialog shows: the items' name or count, the mode it
// starts from, the owner and group for information, and whether the
// "Apply to enclosed items" box is offered (a folder is among the items).
struct PermissionsRequest
{
    QString title;
    quint16 mode = 0;
    QString owner;
    QString group;
    bool offersRecursion = false;
    QPointer<QObject> parentWindow;

    bool operator==(const PermissionsRequest&) const = default;
};

// What Apply answered.
struct PermissionsChoice
{
    quint16 mode = 0;
    bool recursive = false;

    bool operator==(const PermissionsChoice&) const = default;
};

// How the permissions command asks: the application shows its dialog,
// tests answer from a script.
class PermissionsPrompter
{
public:
    virtual ~PermissionsPrompter() = default;

    // None when the dialog closed without Apply.
    virtual QCoro::Task<std::optional<PermissionsChoice>> askPermissions(PermissionsRequest request) = 0;
};
