#pragma once

#include <QString>

#include <optional>

// The locations handed to `gio mount`. gio reads them as URIs and decodes
// their escapes, so every part that comes from the user is escaped whole,
// "%" included: a user "50%41" reaches the server as typed. Passwords are
// never part of them: gio asks for those.
class GioAddress
{
public:
    // smb://[domain;]user@host/share
    static QString smb(const QString& host, const QString& share, const QString& username,
                       const std::optional<QString>& domain);
    // afp://user@host/volume; no "user@" for an empty user.
    static QString afp(const QString& host, const QString& volume, const QString& username);
    // nfs://host/export/path, each folder of the path escaped.
    static QString nfs(const QString& host, const QString& exportPath);
};
