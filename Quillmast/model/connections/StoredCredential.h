#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <iosfwd>
#include <optional>

// One saved server connection of any kind a pane can open. One flat set of
// fields serves every kind; each kind uses the fields that fit it and reuses
// a few general ones for its own values (bucket is also the SMB share, the AFP
// volume, the NFS export and the Rackspace container; privateKeyPath is also
// the FTP "tls" flag, the WebDAV scheme and the SMB domain; region is also
// the SMB mount options and the NFS version; endpoint the NFS mount options).
//
// The password lives in memory only: the JSON form never carries it.
struct StoredCredential
{
    enum class CredentialType {
        sftp,
        s3,
        ftp,
        webdav,
        smb,
        afp,
        nfs,
        googleDrive,
        oneDrive,
        dropbox,
        rackspace,
    };

    static QString toRaw(CredentialType type);
    static std::optional<CredentialType> fromRaw(const QString& raw);

    // How the two dates are written: ISO 8601 in UTC with whole seconds in the
    // keychain's connection list; seconds since 2001-01-01 UTC, with a
    // fraction, wherever a record sits inside another JSON value (a saved tab,
    // a workspace pane).
    enum class DateForm {
        iso8601,
        referenceSeconds,
    };

    // A new record with a fresh id, made and last used now, every optional
    // field absent.
    StoredCredential(CredentialType type, QString name, QString host, qint64 port, QString username);

    // Set when the record is made, never changed: the store replaces whole records.
    QUuid id;
    CredentialType type;
    QString name;
    QString host;
    qint64 port;
    QString username;
    QDateTime createdAt;

    // Orders every list of saved connections, newest first.
    QDateTime lastUsedAt;
    std::optional<QString> nickname;
    std::optional<QString> password;
    std::optional<QString> privateKeyPath;
    std::optional<QString> jumpHost;
    std::optional<qint64> jumpPort;
    std::optional<QString> jumpUsername;
    std::optional<QString> jumpKeyPath;
    std::optional<QString> initialPath;
    std::optional<QString> group;
    // The raw value of a ConnectionColorLabel; an unknown text means no label.
    std::optional<QString> colorLabel;
    std::optional<QString> note;
    std::optional<QString> localPath;
    std::optional<QString> baseURL;
    std::optional<QString> baseURLRoot;
    std::optional<QString> region;
    std::optional<QString> bucket;
    std::optional<QString> endpoint;

    // The id as the keychain account of the password: upper-case, no braces.
    QString idText() const;

    // The one-line description in connection lists and keychain labels.
    QString displayString() const;

    // The public web address of a remote file of this connection, from
    // baseURL and baseURLRoot; nothing without a base URL or for a path
    // outside the published folder.
    std::optional<QUrl> webURL(const QString& remotePath, bool isDirectory) const;
    static std::optional<QUrl> webURL(const QString& base, const std::optional<QString>& root,
                                      const QString& remotePath, bool isDirectory);

    // The NFS mount-option text kept in endpoint: "ro" or "rw", then "soft",
    // "intr", "proto=", "timeo=", "deadtimeout=" and the user's own options.
    static QString nfsMountOptions(bool readOnly, bool softMount, bool interruptible,
                                   const QString& transportProtocol, std::optional<qint64> timeout,
                                   std::optional<qint64> deadTimeout,
                                   const std::optional<QString>& additionalOptions);

    // Every field but the password; absent fields are left out.
    QJsonObject toJson(DateForm dates) const;
    // Nothing when a required key is missing or malformed, an optional key has
    // the wrong type, or the type is none of the known kinds. Never yields a
    // password. Unknown keys are ignored.
    static std::optional<StoredCredential> fromJson(const QJsonObject& object, DateForm dates);

    bool operator==(const StoredCredential&) const = default;
};

void PrintTo(const StoredCredential& credential, std::ostream* os);
