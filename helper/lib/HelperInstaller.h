#pragma once

#include <QString>
#include <QStringList>

// Installs the helper for one client program: itself, its systemd units and
// its polkit policy, each written root-owned through a temporary name, then
// the socket enabled. Below a root folder (`--root`) only the files are
// written and the socket enabled there. For the packaged program, whose
// package brings the helper, its units and its policy, it writes nothing:
// it removes what an earlier installation wrote, whose units would outrank
// the package's, and enables the package's socket.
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
    // The units' text for a helper serving a client.
    static QString serviceUnit(const QString& helper, const QString& clientPath);
    static QString socketUnit();

    static inline const QString helperPath = QStringLiteral("/usr/local/libexec/com.quillmast.helper");
    static inline const QString unitFolder = QStringLiteral("/etc/systemd/system");
    static inline const QString policyPath
        = QStringLiteral("/usr/share/polkit-1/actions/com.quillmast.helper.policy");
    static inline const QString packagedClientPath = QStringLiteral("/usr/bin/quillmast");
    static inline const QString packagedHelperPath
        = QStringLiteral("/usr/libexec/quillmast/quillmast-helper");
    static inline const QString packagedUnitFolder = QStringLiteral("/lib/systemd/system");
    static inline const QString socketUnitName = QStringLiteral("com.quillmast.helper.socket");
    static inline const QString serviceUnitName = QStringLiteral("com.quillmast.helper.service");

private:
    bool isPackagedClient(const QString& canonicalClient) const;
    QString handOverToPackage() const;
    QString writeFile(const QString& path, const QByteArray& content, int mode) const;
    QString runSystemctl(const QStringList& arguments) const;

    QString m_clientPath;
    QString m_root;
};
