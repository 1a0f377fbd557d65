#pragma once

#include "tests/support/PeerRequired.h"

#include <QString>
#include <QTemporaryDir>

namespace test {

// A private Samba on 127.0.0.1 (tests/peers/smbd.sh) serving two writable
// shares, started in its own temp folder for the object's life. The kernel
// here has no cifs: the share is mounted through FUSE with rclone, either
// directly (mount()) or by a stand-in for gio (writeFakeGio()). A test whose
// server did not start ends with QM_PEER_DID_NOT_START(failure()).
class SambaPeer
{
public:
    SambaPeer();
    ~SambaPeer();
    SambaPeer(const SambaPeer&) = delete;
    SambaPeer& operator=(const SambaPeer&) = delete;

    bool isRunning() const { return m_port > 0; }
    const QString& failure() const { return m_failure; }

    static QString host() { return QStringLiteral("127.0.0.1"); }
    static QString share() { return QStringLiteral("share"); }
    // A second share, for a mount someone else made.
    static QString outsideShare() { return QStringLiteral("outside"); }
    int port() const { return m_port; }
    static QString password() { return QStringLiteral("S3cret pass"); }
    const QString& user() const { return m_user; }

    // Mounts the share at folder with rclone, logging in as user; empty on
    // success, else rclone's complaint.
    QString mount(const QString& folder, const QString& user, const QString& password) const;
    // Unmounts a FUSE mount; whether it went.
    static bool unmount(const QString& folder);
    // Whether folder is a mount point now.
    static bool isMountPoint(const QString& folder);
    // Writes a stand-in for gio into folder and returns its path: "mount"
    // asks for the user, domain and password, then mounts this share with
    // rclone at folder/mnt; "info" reports that folder as the local path
    // while it is mounted; "mount -u" unmounts it.
    QString writeFakeGio(const QString& folder) const;

private:
    QString runScript(const QString& command) const;

    QTemporaryDir m_folder;
    QString m_user;
    int m_port = 0;
    QString m_failure;
};

}  // namespace test
