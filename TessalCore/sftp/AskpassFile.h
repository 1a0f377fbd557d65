#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The secret of one ssh, sftp or scp run, for qm-askpass: a file of mode 0600
// named "qm_askpass_<UUID>" in the private temp folder, holding the secret,
// the "user@host" its password prompt must name and the key files whose
// passphrase prompt it may answer. The run's environment names the file,
// never the secret. It lies on disk only while ssh logs in: qm-askpass
// removes it as it answers the target's prompt, remove() takes it once the
// session shows it is up, and the object takes it when it goes.
class AskpassFile
{
public:
    static const QString prefix;

    // Throws TessalError (unknown, naming the file) when it cannot be written.
    AskpassFile(const QString& tempFolder, const QString& secret, const QString& target,
                const QStringList& keyPaths, const QStringList& jumpKeyPaths = {});
    ~AskpassFile();
    AskpassFile(const AskpassFile&) = delete;
    AskpassFile& operator=(const AskpassFile&) = delete;

    QString path() const { return m_path; }
    // SSH_ASKPASS, SSH_ASKPASS_REQUIRE=force and QM_ASKPASS_FILE.
    QList<QPair<QString, QString>> environment(const QString& askpassProgram) const;
    // Options for ssh that remove the file as soon as it has logged in to
    // the server (its LocalCommand runs right after the authentication),
    // for a login that needed no prompt. sftp and scp hand their ssh
    // PermitLocalCommand=no first, which ssh keeps: for them the first
    // output of the session calls remove(). A jump host's ssh does not get
    // them: the file stays for the target's prompts.
    QStringList removalOptions() const;
    // Idempotent; called on the thread that runs the tool.
    void remove();

private:
    QString m_path;
    bool m_removed = false;
};
