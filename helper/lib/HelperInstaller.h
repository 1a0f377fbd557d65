#pragma once

#include <QString>
#include <QStringList>

// Installs the helper for one client program: itself, its systemd units and
// its polkit policy, each written root-owned through a temporary name, then
// the socket enabled. Below a root folder (`--root`) only the files are
// written and the socket enabled there.
class HelperInstaller
{
public:
    // An empty root installs into the running system.
    HelperInstaller(const QString& clientPath, const QString& root);

    // "" when installed, else why not.
    QString install();

    // Why the client may not be served: not an absolute path to a root-owned
    // executable whose folders only root may change; empty when it may.
    static QString clientRefusal(const QString& canonicalPath);
    // The units' text for a client.
    static QString serviceUnit(const QString& clientPath);
    static QString socketUnit();

    static inline const QString helperPath = QStringLiteral("/usr/local/libexec/com.quillmast.helper");
    static inline const QString unitFolder = QStringLiteral("/etc/systemd/system");
    static inline const QString policyPath
        = QStringLiteral("/usr/share/polkit-1/actions/com.quillmast.helper.policy");
    static inline const QString socketUnitName = QStringLiteral("com.quillmast.helper.socket");
    static inline const QString serviceUnitName = QStringLiteral("com.quillmast.helper.service");

private:
    QString writeFile(const QString& path, const QByteArray& content, int mode) const;
    QString runSystemctl(const QStringList& arguments) const;

    QString m_clientPath;
    QString m_root;
};
