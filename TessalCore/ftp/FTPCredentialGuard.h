#pragma once

#include <QString>
#include <QStringList>

class UserDefaults;

// Keeps keys and credentials from going over plain FTP, where anyone on the
// way can read them, unless the user allowed such uploads for the server
// under "ftpAllowCredentialUploads" (an array of host names).
class FTPCredentialGuard
{
public:
    FTPCredentialGuard() = delete;

    static inline const QString allowedHostsKey = QStringLiteral("ftpAllowCredentialUploads");

    // By name alone: a folder such as .ssh or .aws on the path, an extension
    // such as .pem or .key, or a name starting "id_"; any letter case.
    static bool looksLikeCredentialFile(const QString& localPath);
    // Whether the host (exact text) is in the allowed list.
    static bool isAllowed(const UserDefaults& defaults, const QString& host);
    // The hosts the stored list names; entries that are not texts are left out.
    static QStringList allowedHosts(const UserDefaults& defaults);
    // Stores the list as an array of texts, or removes the key when empty.
    static void setAllowedHosts(UserDefaults& defaults, const QStringList& hosts);
    // The refusal: the path, why, and where to allow it, ending with the
    // host between apostrophes.
    static QString refusalMessage(const QString& localPath, const QString& host);
};
