#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The file operations the privileged helper carries out as root for the
// application. Every operation throws AdminError; a dismissed password
// prompt is AdminError::userCancelled.
class AdminClient
{
public:
    virtual ~AdminClient() = default;

    // Whether a privileged helper is installed to ask. While none is,
    // nothing offers to use administrator rights.
    virtual bool isAvailable() const = 0;

    // With overwrite, an existing destination is replaced in one atomic
    // rename once the copy is complete; callers never remove it first, so a
    // failed copy leaves it as it was.
    virtual QCoro::Task<> copyItem(QString source, QString destination, bool overwrite) = 0;
    // The same for a move.
    virtual QCoro::Task<> moveItem(QString source, QString destination, bool overwrite) = 0;
    // Removes path and everything below it.
    virtual QCoro::Task<> removeItem(QString path) = 0;
};
