#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The file operations the privileged helper carries out as root for the
// application. Every operation throws AdminError; a dismissed password
// prompt is AdminError::userCancelled. The first operation installs the
// helper when no current one is (pkexec asks for the password), and each
// one that reached the helper leaves a line in the audit log.
class AdminClient
{
public:
    virtual ~AdminClient() = default;

    // Whether administrator rights can be asked for: a current helper is
    // installed, or pkexec and the shipped helper are there to install it
    // and the application's program is one that only root may change. The
    // setting that forbids admin operations does not count here: the
    // operations refuse with its text.
    virtual bool isAvailable() const = 0;

    // With overwrite, an existing destination is replaced in one atomic
    // rename once the copy is complete; callers never remove it first, so a
    // failed copy leaves it as it was.
    virtual QCoro::Task<> copyItem(QString source, QString destination, bool overwrite) = 0;
    // The same for a move.
    virtual QCoro::Task<> moveItem(QString source, QString destination, bool overwrite) = 0;
    // Removes path and everything below it.
    virtual QCoro::Task<> removeItem(QString path) = 0;
    // Creates the folder, mode 0755, with any missing parents.
    virtual QCoro::Task<> createDirectory(QString path) = 0;
    // Makes a symbolic link at destination that holds source.
    virtual QCoro::Task<> createSymlink(QString source, QString destination) = 0;
};
