#pragma once

#include <QJsonObject>
#include <QString>

#include <iosfwd>
#include <optional>

// How to reach one FTP or FTPS server. A value; the texts handed to curl are
// derived on each use. Two providers show the same server exactly when their
// records are equal, so a changed password makes them different.
struct FTPConnectionConfig
{
    QString host;
    qint64 port = 21;
    // "anonymous" selects anonymous login.
    QString username;
    std::optional<QString> password;
    // FTPS: the connection must be secured with TLS.
    bool useTLS = false;

    // "ftps://" or "ftp://", "user@" unless the user is exactly
    // "anonymous", then host and port.
    QString displayURL() const;
    // The start of every URL handed to curl: "ftps://" only for TLS on port
    // 990 (TLS from the first byte), else "ftp://" (explicit TLS is asked for
    // by curl's options), host and port; no user, no path.
    QString baseURL() const;
    // "user:password" for curl. An absent or empty password gives the
    // anonymous password to a user named "anonymous" in any letter case, and
    // an empty password to anyone else.
    QString curlUserArg() const;

    static inline const QString anonymousPassword = QStringLiteral("quillmast@example.com");

    // host, port, username, password when present, useTLS.
    QJsonObject toJson() const;
    // Nothing when host, port, username or useTLS is missing or of another
    // type; an absent or null password reads as none.
    static std::optional<FTPConnectionConfig> fromJson(const QJsonObject& object);

    bool operator==(const FTPConnectionConfig& other) const = default;
};

void PrintTo(const FTPConnectionConfig& config, std::ostream* os);
