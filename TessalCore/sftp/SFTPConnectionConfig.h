#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

// How to reach one SSH server: host, port, user, an optional password (also
// the passphrase of an encrypted key) or private key, a nickname and an
// optional jump host. A value; the derived texts and argument lists are
// computed on each use. An empty optional text counts as absent everywhere,
// but nil and empty still differ for equality.
struct SFTPConnectionConfig
{
    QString host;
    qint64 port = 22;
    QString username;
    std::optional<QString> password;
    std::optional<QString> privateKeyPath;
    std::optional<QString> nickname;
    // A host name, or a comma-separated chain of jump hosts.
    std::optional<QString> jumpHost;
    std::optional<qint64> jumpPort;
    std::optional<QString> jumpUsername;
    std::optional<QString> jumpKeyPath;

    // "user@host": the port is never part of it.
    QString sshTarget() const;
    // "sftp:user@host:port", plus "|via:jumpuser@jumphost:jumpport" (22 when
    // absent) with a jump host: tells which server a terminal session is on.
    QString sessionFingerprint() const;
    // "sftp://user@host:port", plus " via jumpuser@jumphost" with a jump host.
    QString displayURL() const;

    // The ssh arguments that route through the jump host: none without one;
    // a ProxyCommand running sshProgram with leadingOptions and the jump key
    // when a jump key is set; else "-J" with the chain or the jump target.
    // hostKeyChecking is the StrictHostKeyChecking value the inner ssh gets.
    QStringList jumpHostArgs(const QString& hostKeyChecking,
                             const QString& sshProgram = QStringLiteral("ssh"),
                             const QStringList& leadingOptions = {}) const;

    // host, port and username always, each optional field when it is set.
    QJsonObject toJson() const;
    // Nothing when host, port or username is missing or of the wrong type;
    // absent or null optional keys read as nil, unknown keys are ignored.
    static std::optional<SFTPConnectionConfig> fromJson(const QJsonObject& object);

    // Field by field; texts compare as canonically equivalent Unicode.
    bool operator==(const SFTPConnectionConfig& other) const;
};

void PrintTo(const SFTPConnectionConfig& config, std::ostream* os);
