/*
 * Takes a typed server address apart and compares the result with a connection. parse() cuts off
 * the scheme, then the folder, then the user, and last splits host from port. The cuts are made on
 * the text as typed, and only then are user and folder decoded, so an escaped "/", "@" or ":"
 * never acts as a separator.
 */
#include "Quillmast/model/connect/ServerAddress.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/core/UrlHost.h"

#include <ostream>

namespace {

std::optional<ServerAddress::Kind> kindOf(const QString& scheme)
{
    if (scheme == QLatin1String("sftp") || scheme == QLatin1String("ssh"))
        return ServerAddress::Kind::sftp;
    if (scheme == QLatin1String("ftp"))
        return ServerAddress::Kind::ftp;
    if (scheme == QLatin1String("ftps"))
        return ServerAddress::Kind::ftps;
    return std::nullopt;
}

int defaultPort(ServerAddress::Kind kind)
{
    return kind == ServerAddress::Kind::sftp ? 22 : 21;
}

// Percent escapes decoded; the text unchanged when they do not form UTF-8.
QString percentDecoded(const QString& text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    // An escape such as "%FF" alone is not UTF-8, so that text stays as typed.
    return decodeStrictUtf8(QByteArray::fromPercentEncoding(PathCodec::encode(text))).value_or(text);
}

std::optional<int> portNumberOf(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    // Accepts 1 to 65535. Text too large for an int already fails in toInt().
    if (!ok || port <= 0 || port >= 65536)
        return std::nullopt;
    return port;
}

// A host with a control character, or a user or folder with a NUL, would
// reach the connection other than the user sees it: cut short at the NUL.
bool holdsHiddenCharacters(const ServerAddress& address)
{
    const QChar nul(0);
    // NUL is a control character too, so this loop covers it for the host.
    for (const QChar c : address.host) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return address.path.contains(nul) || (address.username && address.username->contains(nul));
}

}  // namespace

ServerAddress::Parsed ServerAddress::parse(const QString& typed)
{
    const QString text = typed.trimmed();
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    if (separator < 0)
        return {};
    const std::optional<Kind> kind = kindOf(text.left(separator).toLower());
    if (!kind)
        return {};

    const QString remainder = text.mid(separator + 3);
    // The first slash ends the server part, so an "@" or ":" further on belongs to the folder.
    const qsizetype slash = remainder.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? remainder : remainder.left(slash);
    QString path = slash < 0 ? QStringLiteral("/") : percentDecoded(remainder.mid(slash));
    // "/folder/" becomes "/folder", while "/" alone must stay, as the path is never empty.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);

    ServerAddress address;
    address.kind = *kind;
    address.path = path;
    QString hostPart = authority;
    // The last "@" counts, so one typed inside a password stays on the user's side: "u:a@b@box"
    // gives user "u" and host "box".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        // Keeps what stands before the first colon and so drops the password. Decoding comes after
        // the cut: "a%3Ab" is the one user name "a:b".
        const QString user = percentDecoded(authority.left(at).section(QLatin1Char(':'), 0, 0));
        if (!user.isEmpty())
            address.username = user;
        hostPart = authority.mid(at + 1);
    }

    std::optional<QString> portText;
    const qsizetype closing = hostPart.indexOf(QLatin1Char(']'));
    // Tested before the colons are counted, because those inside the brackets belong to the host:
    // "[fe80::1]:22" gives host "fe80::1" and port text "22".
    if (hostPart.startsWith(QLatin1Char('[')) && closing > 0) {
        address.host = hostPart.mid(1, closing - 1);
        if (hostPart.mid(closing + 1).startsWith(QLatin1Char(':')))
            portText = hostPart.mid(closing + 2);
    } else if (hostPart.count(QLatin1Char(':')) > 1) {
        return {std::nullopt,
                QStringLiteral("The server address \"%1\" names an IPv6 host without square "
                               "brackets. Write it in brackets, such as sftp://[fe80::1]:22/folder.")
                    .arg(text)};
    } else if (const qsizetype colon = hostPart.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        address.host = hostPart.left(colon);
        portText = hostPart.mid(colon + 1);
    } else {
        address.host = hostPart;
    }
    if (address.host.isEmpty())
        return {};
    // Has to follow the decoding, which is what turns "%00" into a NUL. It precedes the port
    // check, so the reason is given even when the port is unusable too.
    if (holdsHiddenCharacters(address))
        return {std::nullopt, QStringLiteral("The server address names a host with a control character, or a user "
                                             "or folder with a NUL byte; no server can be named so.")};
    if (portText) {
        // "box:" arrives here with an empty port text, which is no number, and counts as no
        // address rather than as the default port.
        const std::optional<int> port = portNumberOf(*portText);
        if (!port)
            return {};
        address.port = *port;
    } else {
        address.port = defaultPort(*kind);
    }
    return {address, {}};
}

bool ServerAddress::matches(const QString& otherHost, qint64 otherPort, const QString& otherUser,
                            bool usesTLS) const
{
    // Beyond the TLS that ftps asks for, the kind is not compared, and neither is the folder.
    return host.compare(otherHost, Qt::CaseInsensitive) == 0 && port == otherPort
        && (!username || *username == otherUser) && (kind != Kind::ftps || usesTLS);
}

void PrintTo(const ServerAddress& address, std::ostream* os)
{
    // Indexed by the value of Kind, so the order must follow that enum.
    static const char* const kinds[] = {"sftp", "ftp", "ftps"};
    *os << kinds[int(address.kind)] << "://" << address.username.value_or(QString()).toStdString() << "@"
        << UrlHost::bracketed(address.host).toStdString() << ":" << address.port
        << address.path.toStdString();
}
