/*
 * Puts the helper in place for one client and returns an empty string on success, else a message.
 * install() resolves and checks the client, then either writes the helper, units and policy
 * through writeFile() or, for the packaged client, clears the earlier copies in
 * handOverToPackage(). Files come before systemctl, and on a running system daemon-reload comes
 * before stopping and enabling, as the manager otherwise works from the units it loaded earlier.
 * Paths written or removed are prefixed with m_root, while the service unit names the helper
 * without it.
 */
#include "helper/lib/HelperInstaller.h"

#include "helper/lib/HelperConstants.h"
#include "helper/lib/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Holds for mode 0755 owned by root, not for 0775. A sticky folder such as 1777 passes too: others
// may add entries there but not rename or remove root's.
bool onlyRootMayChange(const struct stat& status)
{
    const bool othersMayWrite = status.st_mode & (S_IWGRP | S_IWOTH);
    return status.st_uid == 0 && (!othersMayWrite || (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)));
}

// A word of an ExecStart line: quoted, with systemd's escapes and
// specifiers made literal.
QString unitWord(const QString& word)
{
    QString quoted = word;
    // Backslashes go first, or those added for the quotes would be doubled. The word a"b% becomes
    // "a\"b%%".
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray policyText()
{
    QFile policy(QStringLiteral(":/helper/com.quillmast.helper.policy"));
    return policy.open(QIODevice::ReadOnly) ? policy.readAll() : QByteArray();
}

QByteArray ownExecutable()
{
    QFile self(QStringLiteral("/proc/self/exe"));
    return self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
}

}  // namespace

HelperInstaller::HelperInstaller(const QString& clientPath, const QString& root)
    : m_clientPath(clientPath)
    , m_root(root)
{
}

QString HelperInstaller::clientRefusal(const QString& canonicalPath)
{
    if (!QDir::isAbsolutePath(canonicalPath))
        return QStringLiteral("The client must be an absolute path: %1").arg(canonicalPath);
    struct stat status
    {
    };
    // lstat does not follow a link, so a link fails the regular-file test below; install() passes
    // the resolved path when there is one.
    if (lstat(QFile::encodeName(canonicalPath).constData(), &status) != 0)
        return QStringLiteral("%1: %2").arg(canonicalPath, systemText(errno));
    if (!S_ISREG(status.st_mode) || !(status.st_mode & S_IXUSR) || !onlyRootMayChange(status))
        return QStringLiteral("The client must be an executable file that only root may change: %1")
            .arg(canonicalPath);
    // Whoever may change a folder above could swap the client. For /usr/bin/quillmast this checks
    // /usr/bin, /usr and /; the absolute path required above ensures that the walk reaches "/" and
    // ends.
    for (QString folder = QFileInfo(canonicalPath).path();; folder = QFileInfo(folder).path()) {
        if (lstat(QFile::encodeName(folder).constData(), &status) != 0 || !onlyRootMayChange(status))
            return QStringLiteral("The client's folder may be changed by others than root: %1").arg(folder);
        if (folder == QLatin1String("/"))
            return {};
    }
}

QString HelperInstaller::serviceUnit(const QString& helper, const QString& clientPath)
{
    // All three values go into one arg() call, so a percent sign in a path is not taken for a
    // placeholder. There is no [Install] part: the socket unit of the same name starts the
    // service.
    return QStringLiteral("[Unit]\n"
                          "Description=Quillmast privileged helper\n"
                          "Requires=%1\n"
                          "\n"
                          "[Service]\n"
                          "ExecStart=%2 --serve --client %3\n"
                          "SyslogFacility=authpriv\n")
        .arg(socketUnitName, unitWord(helper), unitWord(clientPath));
}

QString HelperInstaller::socketUnit()
{
    // Sequential packets keep the record boundaries the framing relies on. Mode 0666 lets every
    // local user connect, and PassCredentials attaches the sender's pid and uid to what is
    // received.
    return QStringLiteral("[Unit]\n"
                          "Description=Quillmast privileged helper socket\n"
                          "\n"
                          "[Socket]\n"
                          "ListenSequentialPacket=%1\n"
                          "SocketMode=0666\n"
                          "PassCredentials=yes\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=sockets.target\n")
        .arg(HelperConstants::socketPath);
}

QString HelperInstaller::install()
{
    if (geteuid() != 0)
        return QStringLiteral("The helper can be installed by root only");
    // Empty when the file does not exist; the path as given then goes to the check, so the refusal
    // can name it.
    const QString client = QFileInfo(m_clientPath).canonicalFilePath();
    const QString refusal = clientRefusal(client.isEmpty() ? m_clientPath : client);
    if (!refusal.isEmpty())
        return refusal;
    if (isPackagedClient(client))
        return handOverToPackage();
    const QByteArray policy = policyText();
    const QByteArray self = ownExecutable();
    if (policy.isEmpty() || self.isEmpty())
        return QStringLiteral("The helper cannot read its own files");
    const QList<std::tuple<QString, QByteArray, int>> files{
        {helperPath, self, 0755},
        {unitFolder + QLatin1Char('/') + socketUnitName, socketUnit().toUtf8(), 0644},
        {unitFolder + QLatin1Char('/') + serviceUnitName, serviceUnit(helperPath, client).toUtf8(), 0644},
        {policyPath, policy, 0644},
    };
    for (const auto& [path, content, mode] : files) {
        const QString failure = writeFile(m_root + path, content, mode);
        if (!failure.isEmpty())
            return failure;
    }
    // With --root systemctl only edits links below that folder, so no manager is reloaded, stopped
    // or started.
    if (!m_root.isEmpty())
        return runSystemctl({QStringLiteral("--root=") + m_root, QStringLiteral("enable"), socketUnitName});
    QString failure = runSystemctl({QStringLiteral("daemon-reload")});
    if (!failure.isEmpty())
        return failure;
    // An old helper must not go on serving; on a first install there is none
    // to stop, which systemctl reports as a failure.
    runSystemctl({QStringLiteral("stop"), serviceUnitName});
    return runSystemctl({QStringLiteral("enable"), QStringLiteral("--now"), socketUnitName});
}

bool HelperInstaller::isPackagedClient(const QString& canonicalClient) const
{
    // Two missing files would both resolve to an empty path and compare equal, hence the first
    // test. The package's unit must exist as well, as there is nothing to hand over to without it.
    return !canonicalClient.isEmpty()
        && canonicalClient == QFileInfo(m_root + packagedClientPath).canonicalFilePath()
        && QFileInfo::exists(m_root + packagedUnitFolder + QLatin1Char('/') + socketUnitName);
}

QString HelperInstaller::handOverToPackage() const
{
    for (const QString& name : {helperPath, unitFolder + QLatin1Char('/') + socketUnitName,
                                unitFolder + QLatin1Char('/') + serviceUnitName}) {
        const QString path = m_root + name;
        // A copy that was never installed is no failure, so the hand-over can be repeated.
        if (unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            return QStringLiteral("%1: %2").arg(path, systemText(error));
        }
    }
    // Re-enabling drops the earlier copy's socket link along with its unit.
    const bool systemRuns = m_root.isEmpty() && QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
    // Without a running systemd the links can still be changed on disk, but there is no manager to
    // reload, stop or start anything.
    if (!systemRuns) {
        QStringList arguments{QStringLiteral("reenable"), socketUnitName};
        if (!m_root.isEmpty())
            arguments.prepend(QStringLiteral("--root=") + m_root);
        return runSystemctl(arguments);
    }
    // Makes the manager forget the units just deleted from /etc and find the package's.
    QString failure = runSystemctl({QStringLiteral("daemon-reload")});
    if (!failure.isEmpty())
        return failure;
    // The copy may be serving still; the package's service starts on the next connection.
    runSystemctl({QStringLiteral("stop"), serviceUnitName});
    failure = runSystemctl({QStringLiteral("reenable"), socketUnitName});
    return failure.isEmpty() ? runSystemctl({QStringLiteral("start"), socketUnitName}) : failure;
}

QString HelperInstaller::writeFile(const QString& path, const QByteArray& content, int mode) const
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.path()))
        return QStringLiteral("%1: cannot create the folder").arg(target.path());
    const QString temporary
        = target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".new");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // A leftover from an interrupted run would make O_EXCL fail.
    unlink(temporaryName.constData());
    const UniqueFd file(
        open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool written = file.isValid();
    for (qsizetype at = 0; written && at < content.size();) {
        const ssize_t step = write(file.get(), content.constData() + at, content.size() - at);
        written = step > 0;
        at += step;
    }
    // The file gets its content, owner and mode under the temporary name, and rename() then swaps
    // it in whole. A running helper can be replaced this way, where writing to its executable
    // would fail with ETXTBSY.
    if (!written || fchown(file.get(), 0, 0) != 0 || fchmod(file.get(), mode) != 0 || fsync(file.get()) != 0
        || rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        // Saved first, as unlink() may change errno.
        const int error = errno;
        unlink(temporaryName.constData());
        return QStringLiteral("%1: %2").arg(path, systemText(error));
    }
    return {};
}

QString HelperInstaller::runSystemctl(const QStringList& arguments) const
{
    QProcess systemctl;
    systemctl.setProcessChannelMode(QProcess::ForwardedChannels);
    systemctl.start(QStringLiteral("systemctl"), arguments);
    // There is no time limit. A systemctl that could not be started makes waitForFinished() return
    // false and so counts as failed.
    if (!systemctl.waitForFinished(-1) || systemctl.exitStatus() != QProcess::NormalExit
        || systemctl.exitCode() != 0)
        return QStringLiteral("systemctl %1 failed").arg(arguments.join(QLatin1Char(' ')));
    return {};
}
