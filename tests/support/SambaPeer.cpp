/*
 * Runs a private Samba server by script and mounts its share through rclone. The start script
 * leaves the port and user in a file in the object's folder, and a port above 0 is what marks the
 * server as running. Mounting works in two ways: mount() calls rclone itself, while writeFakeGio()
 * writes a shell script that does so when a program under test runs it. Mounts are not tracked
 * here, so whoever makes one has to undo it.
 */
#include "tests/support/SambaPeer.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

namespace test {

namespace {

const QString kSmbdScript = QStringLiteral(QM_PEERS_DIR "/smbd.sh");

// rclone takes the password only obscured, from its environment; its
// config and caches stay in the test's folder.
const char* const kFakeGio = R"SH(#!/bin/bash
work='@WORK@'
mnt="$work/mnt"
case "$1 $2" in
  "info "*)
    grep -qF " $mnt " /proc/self/mountinfo && printf 'local path: %s\n' "$mnt"
    exit 0 ;;
  "mount -u")
    fusermount3 -u "$mnt" && exit 0
    exit 2 ;;
esac
printf 'User [root]: '; IFS= read -r user || exit 2
printf 'Domain [WORKGROUP]: '; IFS= read -r domain || exit 2
printf 'Password: '; IFS= read -r password || exit 2
mkdir -p "$mnt"
obscured=$(printf '%s' "$password" | rclone obscure -)
# The daemon keeps none of gio's pipes: the caller waits for them to close.
RCLONE_SMB_PASS=$obscured rclone mount :smb:share "$mnt" --config "$work/rclone.conf" \
  --cache-dir "$work/cache" --smb-host 127.0.0.1 --smb-port @PORT@ --smb-user "$user" \
  --vfs-cache-mode writes --vfs-write-back 0s --daemon </dev/null >"$work/rclone.log" 2>&1 \
  || { cat "$work/rclone.log" >&2; exit 2; }
)SH";

}  // namespace

SambaPeer::SambaPeer()
{
    const QString output = runScript(QStringLiteral("start"));
    QFile env(m_folder.filePath(QStringLiteral("peer.env")));
    if (env.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : env.readAll().split('\n')) {
            if (line.startsWith("PORT="))
                m_port = line.mid(5).toInt();
            else if (line.startsWith("USER="))
                m_user = QString::fromUtf8(line.mid(5));
        }
    }
    // A missing file, a missing PORT line and an unreadable number all leave m_port at 0, so this
    // one check covers them. The script's output then serves as the explanation.
    if (!isRunning())
        m_failure = QStringLiteral("the private Samba did not start:\n") + output;
}

SambaPeer::~SambaPeer()
{
    // Runs before m_folder is deleted, since the script is given that folder to stop the server
    // in.
    if (isRunning())
        runScript(QStringLiteral("stop"));
}

QString SambaPeer::runScript(const QString& command) const
{
    QProcess process;
    // The exit code is not returned, so the merged output is all a caller learns about a failed
    // command.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"), {kSmbdScript, command, m_folder.path()});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAll());
}

QString SambaPeer::mount(const QString& folder, const QString& user, const QString& password) const
{
    QProcess obscure;
    obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("-")});
    // Sent through standard input, which the "-" argument asks for, so the password does not show
    // up in the process list.
    obscure.write(password.toUtf8());
    // Marks the end of the input; without it rclone would go on waiting for more.
    obscure.closeWriteChannel();
    obscure.waitForFinished(30000);
    QProcess rclone;
    // Starts from the test's own environment, so that rclone keeps PATH, HOME and the rest beside
    // the added password.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RCLONE_SMB_PASS"),
                       QString::fromUtf8(obscure.readAllStandardOutput().trimmed()));
    rclone.setProcessEnvironment(environment);
    rclone.setProcessChannelMode(QProcess::MergedChannels);
    // Without rclone's write cache a closed file is on the server already:
    // with it, a file renamed while its upload ran could still be found
    // under its old name once the upload ended, one run in a dozen.
    rclone.start(QStringLiteral("rclone"),
                 {QStringLiteral("mount"), QStringLiteral(":smb:") + share(), folder,
                  QStringLiteral("--config"), m_folder.filePath(QStringLiteral("rclone.conf")),
                  QStringLiteral("--cache-dir"), m_folder.filePath(QStringLiteral("rclone-cache")),
                  QStringLiteral("--smb-host"), host(), QStringLiteral("--smb-port"), QString::number(m_port),
                  QStringLiteral("--smb-user"), user, QStringLiteral("--vfs-cache-mode"),
                  QStringLiteral("off"), QStringLiteral("--daemon")});
    // With --daemon the started process ends once a background one has taken over the mount, so a
    // clean exit means the share is mounted. The background process lives on until the folder is
    // unmounted.
    if (!rclone.waitForFinished(60000) || rclone.exitCode() != 0)
        return QStringLiteral("rclone mount failed: ") + QString::fromUtf8(rclone.readAll());
    return {};
}

bool SambaPeer::unmount(const QString& folder)
{
    // execute() returns a negative number when the program cannot be started or crashes, which
    // counts as not unmounted.
    return QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), folder}) == 0;
}

bool SambaPeer::isMountPoint(const QString& folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The fields of the table are separated by spaces, so the space on either side makes the whole
    // path match: "/tmp/a" is not found in a line for "/tmp/ab".
    return table.readAll().contains(' ' + QFile::encodeName(folder) + ' ');
}

QString SambaPeer::writeFakeGio(const QString& folder) const
{
    const QString path = folder + QStringLiteral("/gio");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // Fills the places in a copy of the script. The folder lands between single quotes there,
        // so its path must not contain one, and the port is fixed at the time of writing.
        file.write(QByteArray(kFakeGio)
                       .replace("@WORK@", QFile::encodeName(folder))
                       .replace("@PORT@", QByteArray::number(m_port)));
    }
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

}  // namespace test
