#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <sys/types.h>

// What the helper asks before it runs an operation for a process.
struct HelperAuthorisationRequest
{
    pid_t pid = 0;
    quint64 startTime = 0;
    uid_t uid = 0;
    // The operation and its arguments as (name, text) pairs, shown to
    // polkit's rules and prompt.
    QList<QPair<QString, QString>> details;
};

enum class HelperVerdict { allowed, denied, dismissed, clientGone };

// Asks whether one request may run. Blocks until the answer, or until the
// client on `clientFd` hangs up.
class HelperAuthoriser
{
public:
    virtual ~HelperAuthoriser() = default;
    virtual HelperVerdict authorise(const HelperAuthorisationRequest& request, int clientFd) = 0;
};
