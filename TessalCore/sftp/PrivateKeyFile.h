#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

// The private key a provider hands to ssh, sftp and scp with "-i". A key
// saved with Windows line endings or without a final line feed is refused by
// ssh, so such a key is given as a private copy with the line endings
// repaired: a new file of mode 0600 in the private temp folder, removed by
// cleanup() (and when the object goes). A clean key is used in place.
// The key is examined once between two clean-ups. Thread-safe.
class PrivateKeyFile
{
public:
    // The prefix of the private copies in the temp folder.
    static const QString copyPrefix;

    // keyPath: the user's key, or empty for none.
    explicit PrivateKeyFile(QString keyPath);
    ~PrivateKeyFile();
    PrivateKeyFile(const PrivateKeyFile&) = delete;
    PrivateKeyFile& operator=(const PrivateKeyFile&) = delete;

    // The path to pass with "-i": nothing without a key; the repaired copy
    // when the key needed repair and the copy could be written; else the
    // user's own path (a key that cannot be read is left for ssh to report).
    // A copy goes into tempFolder.
    std::optional<QString> effectivePath(const QString& tempFolder);
    // Removes the copy and forgets the examination.
    void cleanup();

    // Whether the key at path needs a passphrase: an encrypted PEM key, or an
    // OpenSSH key whose cipher is not "none". A file that cannot be read or
    // parsed answers false.
    static bool isEncrypted(const QString& path);

    struct Repaired
    {
        QByteArray bytes;
        bool changed = false;
    };
    // The key's bytes without carriage returns and ending in a line feed;
    // nothing when the file cannot be read.
    static std::optional<Repaired> repaired(const QString& path);

    // Removes files of this provider's earlier runs (prefixes "qm_key_",
    // "qm_askpass_", "qm_ssh_", "qm_sftp_", "qm_args_") last modified before
    // now minus one hour from folder. Reports nothing, stops at nothing.
    static void removeStaleTempFiles(const QString& folder, const QDateTime& now);

private:
    const QString m_keyPath;
    std::mutex m_mutex;
    bool m_resolved = false;
    QString m_copyPath;
};
