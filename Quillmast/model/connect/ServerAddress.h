#pragma once

#include <QString>

#include <iosfwd>
#include <optional>

// A server address the user typed, such as "sftp://user@host:2222/folder":
// which kind of server, where, as whom, and the folder to open there.
struct ServerAddress
{
    enum class Kind { sftp, ftp, ftps };

    struct Parsed;

    Kind kind = Kind::sftp;
    // Never empty; an IPv6 literal without its brackets.
    QString host;
    int port = 22;
    std::optional<QString> username;
    // Starts with "/"; "/" when the address names no folder.
    QString path = QStringLiteral("/");

    // Reads "scheme://[user[:password]@]host[:port][/path]" for the schemes
    // sftp, ssh, ftp and ftps (in any letter case). The password is dropped;
    // user and path are percent-decoded, the host is used as written. An IPv6
    // host needs its brackets: "sftp://fe80::1/x" is refused rather than read
    // as host "fe80:" on port 1.
    static Parsed parse(const QString& typed);

    // Whether a connection to host, port and user is this address: the host
    // in any letter case, the same port, the same user unless the address
    // names none, and TLS for an ftps address.
    bool matches(const QString& otherHost, qint64 otherPort, const QString& otherUser, bool usesTLS) const;

    bool operator==(const ServerAddress&) const = default;
};

// What typed text amounts to: an address, a refusal with its reason (text
// that names a server in a way that cannot be read safely), or neither, when
// the text is no server address at all and is a path.
struct ServerAddress::Parsed
{
    std::optional<ServerAddress> address;
    QString refusal;
};

void PrintTo(const ServerAddress& address, std::ostream* os);
