#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The secret of one ssh, sftp or scp run, for qm-askpass: a file of mode 0600
// named "qm_askpass_<UUID>" in the private temp folder, holding the secret,
// the "user@host" its password prompt must name and the key files whose
// passphrase prompt it may answer. The run's environment names the file,
// never the secret. Removed when the object goes.
class AskpassFile
{
public:
    static const QString prefix;

    // Throws TessalError (unknown, naming the file) when it cannot be written.
    AskpassFile(const QString& tempFolder, const QString& secret, const QString& target,
                const QStringList& keyPaths);
    ~AskpassFile();
    AskpassFile(const AskpassFile&) = delete;
    AskpassFile& operator=(const AskpassFile&) = delete;

    QString path() const { return m_path; }
    // SSH_ASKPASS, SSH_ASKPASS_REQUIRE=force and QM_ASKPASS_FILE.
    QList<QPair<QString, QString>> environment(const QString& askpassProgram) const;
    // Options for ssh, sftp or scp that remove the file as soon as ssh has
    // logged in to the server (its LocalCommand runs right after the
    // authentication, before the session starts), so the secret does not
    // lie on disk for the hours a transfer may take. A jump host's ssh does
    // not get them: the file stays for the target's prompts.
    QStringList removalOptions() const;

private:
    QString m_path;
};
