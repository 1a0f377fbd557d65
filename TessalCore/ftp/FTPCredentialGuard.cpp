/*
 * Recognises credential files by their path and keeps the list of hosts the user lets them go to.
 * The list methods share one defaults key. Nothing here stops an upload by itself: a caller has to
 * combine looksLikeCredentialFile with isAllowed and act on the answers.
 */
#include "TessalCore/ftp/FTPCredentialGuard.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QVariantList>

bool FTPCredentialGuard::looksLikeCredentialFile(const QString& localPath)
{
    static const char* const kFolders[] = {"/.ssh/", "/.aws/", "/.gcp/", "/.kube/", "/.docker/config.json"};
    static const char* const kExtensions[] = {"pem", "pfx", "p12", "p8", "key", "asc", "kdbx", "crt"};
    const QString lower = localPath.toLower();
    for (const char* folder : kFolders) {
        // In the entries that end in a slash, the slashes on both sides match a whole folder name:
        // "/home/a/.ssh/config" counts, "/home/a/.sshx/config" does not.
        if (lower.contains(QLatin1String(folder)))
            return true;
    }
    const QString name = lower.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot counts, so "site.tar.pem" gives "pem"; a name without a dot
    // has no extension.
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    for (const char* known : kExtensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return name.startsWith(QLatin1String("id_"));
}

bool FTPCredentialGuard::isAllowed(const UserDefaults& defaults, const QString& host)
{
    if (defaults.typeOf(allowedHostsKey) != UserDefaults::StoredType::array)
        return false;
    const QVariantList hosts = defaults.value(allowedHostsKey).toList();
    for (const QVariant& entry : hosts) {
        // One entry that is not a text voids the whole list and refuses the host, although
        // allowedHosts would still return the other entries.
        if (entry.typeId() != QMetaType::QString)
            return false;
    }
    return hosts.contains(QVariant(host));
}

QStringList FTPCredentialGuard::allowedHosts(const UserDefaults& defaults)
{
    QStringList hosts;
    if (defaults.typeOf(allowedHostsKey) != UserDefaults::StoredType::array)
        return hosts;
    for (const QVariant& entry : defaults.value(allowedHostsKey).toList()) {
        if (entry.typeId() == QMetaType::QString)
            hosts.append(entry.toString());
    }
    return hosts;
}

void FTPCredentialGuard::setAllowedHosts(UserDefaults& defaults, const QStringList& hosts)
{
    if (hosts.isEmpty()) {
        defaults.remove(allowedHostsKey);
        return;
    }
    defaults.set(allowedHostsKey, QVariantList(hosts.cbegin(), hosts.cend()));
}

QString FTPCredentialGuard::refusalMessage(const QString& localPath, const QString& host)
{
    return localPath
        + QStringLiteral(" \u2014 refused to upload over plain FTP (file looks like a credential). "
                         "If you really mean it, allow credential uploads to this server in "
                         "Preferences \u25B8 Transfers: '")
        + host + QLatin1Char('\'');
}
