#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// The character set an FTP server writes file names in: the user's choice
// per host, kept under "ftpFilenameEncoding" (host text to raw value; utf8
// is never stored). Listings are read with it, and the names sent back go
// out in it, so a name listed can also be reached.
enum class FTPFilenameEncoding {
    utf8,
    latin1,
    macroman,
    windows1252,
    shiftJIS,
    gb18030,
    big5,
    euckr,
};

namespace FTPFilenameEncodings {

inline const QString defaultsKey = QStringLiteral("ftpFilenameEncoding");

QString toRaw(FTPFilenameEncoding encoding);
// Exactly the eight raw values, letter case included.
std::optional<FTPFilenameEncoding> fromRaw(const QString& raw);
// In the order of the connection dialog's popup.
QList<FTPFilenameEncoding> allCases();
QString displayName(FTPFilenameEncoding encoding);

// Records the choice for the host text as given; utf8 removes its entry.
void set(UserDefaults& defaults, FTPFilenameEncoding encoding, const QString& host);
// utf8 unless the host has a stored entry that is one of the raw values.
FTPFilenameEncoding forHost(const UserDefaults& defaults, const QString& host);

// Raw name bytes as text: in the encoding when they are valid there, else
// as UTF-8, else byte for byte through PathCodec, so every name comes back
// to the same bytes through encode().
QString decode(const QByteArray& bytes, FTPFilenameEncoding encoding);
// The bytes a name is sent as: in the encoding where it fits, else its
// exact bytes through PathCodec (UTF-8 for ordinary text).
QByteArray encode(const QString& text, FTPFilenameEncoding encoding);

}  // namespace FTPFilenameEncodings
