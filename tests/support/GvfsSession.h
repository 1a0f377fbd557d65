#pragma once

#include "tests/support/PeerRequired.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace test {

// A private GVfs (tests/peers/gvfs.sh): a D-Bus session bus, gvfsd and
// gvfsd-fuse of the object's own. While it lives this process's
// DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR point at it, so every gio the
// test or the code under test runs mounts there; the former values come back
// when it goes. A test whose GVfs did not start ends with
// QM_PEER_DID_NOT_START(failure()).
class GvfsSession
{
public:
    GvfsSession();
    ~GvfsSession();
    GvfsSession(const GvfsSession&) = delete;
    GvfsSession& operator=(const GvfsSession&) = delete;

    bool isRunning() const { return !m_mountDir.isEmpty(); }
    const QString& failure() const { return m_failure; }
    // The folder gvfsd-fuse shows the mounts in.
    const QString& mountDir() const { return m_mountDir; }

    // Runs gio with arguments, as a program other than the application
    // would, lines on its standard input; its exit status (-1 when it did
    // not run or end within a minute).
    static int gio(const QStringList& arguments, const QByteArray& input = {});

private:
    QTemporaryDir m_folder;
    QString m_mountDir;
    QString m_failure;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

}  // namespace test
