#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

// One SMB share's settings, as the connection dialog and saved connections
// keep them.
struct SMBConnectionConfig
{
    enum class SMBEncryption { none, session, share };

    QString host;
    QString share;
    QString username;
    std::optional<QString> password;
    // Domain or workgroup.
    std::optional<QString> domain;
    bool softMount = false;
    // The client's data and metadata caching switched off.
    bool disableCache = false;
    SMBEncryption encryption = SMBEncryption::none;
    // Further mount options, comma-separated, as typed.
    std::optional<QString> additionalOptions;

    static QString toRaw(SMBEncryption encryption);
    static std::optional<SMBEncryption> fromRaw(const QString& raw);
    // "sessionencrypt" or "shareencrypt"; nothing for none.
    static std::optional<QString> mountOption(SMBEncryption encryption);

    // "soft", "nodatacache" and "nomdatacache", the encryption word, then the
    // additional words.
    QStringList mountOptions() const;
    // smb://[domain;]user@host/share, never with the password.
    QString displayURL() const;

    // The nine fields by their names; the three optional ones only when present.
    QJsonObject toJson() const;
    // Nothing when a required field is missing or of another type, or the
    // encryption is none of "none", "session" and "share".
    static std::optional<SMBConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const SMBConnectionConfig& other) const = default;
};

void PrintTo(const SMBConnectionConfig& config, std::ostream* os);
