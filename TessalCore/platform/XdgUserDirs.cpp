/*
 * Finds the user's desktop, documents and download folders by reading the assignments in
 * user-dirs.dirs as plain text, without running a shell. Lines are taken apart as bytes, and a
 * path becomes a QString just before it enters the table. Each folder lookup reads and parses the
 * file again, so nothing is cached between calls. An unreadable file and a missing entry end the
 * same way, with the fallback name below the home folder.
 */
#include "TessalCore/platform/XdgUserDirs.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/TessalError.h"
#include "TessalCore/local/RegularFileReader.h"
#include "TessalCore/platform/AppPaths.h"

#include <QList>

namespace {

QByteArrayView trimmedStart(QByteArrayView line)
{
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line = line.sliced(1);
    return line;
}

// The quoted value with its escapes undone; none without a closing quote.
std::optional<QByteArray> unquote(QByteArrayView value)
{
    QByteArray bytes;
    // Starts after the opening quote. A backslash makes the next byte literal, so a\"b" gives a"b,
    // and whatever follows the closing quote is ignored.
    for (qsizetype i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '"')
            return bytes;
        if (c == '\\' && i + 1 < value.size())
            c = value[++i];
        bytes.append(c);
    }
    return std::nullopt;
}

// One line's name and path; none for comments and anything malformed.
std::optional<std::pair<QString, QByteArray>> parseLine(QByteArrayView line, const QByteArray& home)
{
    line = trimmedStart(line);
    if (!line.startsWith("XDG_"))
        return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QByteArrayView key = line.first(equals).trimmed();
    // Eight is the length of "XDG_" plus "_DIR". Without the size check, "XDG_DIR" would pass both
    // tests through its shared underscore and give a name of length -1 below.
    if (!key.endsWith("_DIR") || key.size() <= 8)
        return std::nullopt;
    const QByteArrayView name = key.sliced(4, key.size() - 8);
    QByteArrayView value = trimmedStart(line.sliced(equals + 1));
    if (!value.startsWith('"'))
        return std::nullopt;
    std::optional<QByteArray> text = unquote(value.sliced(1));
    if (!text)
        return std::nullopt;
    QByteArray path;
    // The byte after "$HOME" must be a slash or the end, so "$HOMEPAGE/x" is refused. With home
    // /home/me, "$HOME/Docs" leaves "/Docs" after five bytes and gives /home/me/Docs.
    if (text->startsWith("$HOME") && (text->size() == 5 || text->at(5) == '/'))
        path = home + text->mid(5);
    else if (text->startsWith('/'))
        path = *text;
    else
        return std::nullopt;
    // Stops at one byte so that the root folder "/" survives.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path.contains('\0'))
        return std::nullopt;
    return std::pair{QString::fromLatin1(name), path};
}

}  // namespace

namespace XdgUserDirs {

QHash<QString, QString> parse(const QByteArray& text, const QString& home)
{
    const QByteArray homeBytes = PathCodec::encode(home);
    QHash<QString, QString> folders;
    for (const QByteArray& line : text.split('\n')) {
        // A later line for the same name replaces the earlier one, as a repeated assignment would
        // in a shell.
        if (auto entry = parseLine(line, homeBytes))
            folders.insert(entry->first, PathCodec::decode(entry->second));
    }
    return folders;
}

QString folder(const QString& name, const QString& fallback)
{
    const QString home = AppPaths::homeDir();
    try {
        const QHash<QString, QString> folders = parse(
            RegularFileReader::read(AppPaths::xdgConfigHome() + QStringLiteral("/user-dirs.dirs")), home);
        if (const auto found = folders.constFind(name); found != folders.constEnd())
            return *found;
    } catch (const TessalError&) {
        // No readable file: the desktop's English names stand.
    }
    return home + QLatin1Char('/') + fallback;
}

QString desktop()
{
    return folder(QStringLiteral("DESKTOP"), QStringLiteral("Desktop"));
}

QString documents()
{
    return folder(QStringLiteral("DOCUMENTS"), QStringLiteral("Documents"));
}

QString downloads()
{
    // The file's key is singular, while the fallback folder name is plural.
    return folder(QStringLiteral("DOWNLOAD"), QStringLiteral("Downloads"));
}

}  // namespace XdgUserDirs
