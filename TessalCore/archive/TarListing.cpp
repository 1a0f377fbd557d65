#include "TessalCore/archive/TarListing.h"

#include "TessalCore/core/PathCodec.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace TarListing {

namespace {

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The byte of the three octal digits at text[at], when they make one.
std::optional<char> octalByte(QByteArrayView text, qsizetype at)
{
    if (at + 3 > text.size() || !isOctal(text[at]) || !isOctal(text[at + 1]) || !isOctal(text[at + 2]))
        return std::nullopt;
    const int value = (text[at] - '0') * 64 + (text[at + 1] - '0') * 8 + (text[at + 2] - '0');
    if (value > 0377)
        return std::nullopt;
    return char(value);
}

std::optional<char> letterEscape(char letter)
{
    switch (letter) {
    case '\\': return '\\';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return std::nullopt;
    }
}

struct Fields
{
    QByteArray type = "file";
    quint16 mode = 0644;
    qint64 size = 0;
    double time = 0;
};

void readKeyword(QByteArrayView piece, Fields& fields)
{
    const qsizetype equals = piece.indexOf('=');
    if (equals <= 0 || equals == piece.size() - 1)
        return;
    const QByteArrayView keyword = piece.first(equals);
    const QByteArray value = piece.sliced(equals + 1).toByteArray();
    bool ok = false;
    if (keyword == "type") {
        fields.type = value;
    } else if (keyword == "size") {
        const qint64 size = value.toLongLong(&ok);
        fields.size = ok && size >= 0 ? size : 0;
    } else if (keyword == "time") {
        const double time = value.toDouble(&ok);
        fields.time = ok && std::isfinite(time) ? time : 0;
    } else if (keyword == "mode") {
        const ushort mode = value.toUShort(&ok, 8);
        if (ok)
            fields.mode = mode;
    }
}

}  // namespace

QString normalize(const QString& name)
{
    QStringView text(name);
    // In any order: "/./a" names "a" as "./a" does.
    while (text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1Char('/')))
        text = text.sliced(text.startsWith(QLatin1Char('/')) ? 1 : 2);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text == QLatin1String(".") ? QString() : text.toString();
}

QByteArray decodeMtree(QByteArrayView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const std::optional<char> escaped = name[i] == '\\' ? octalByte(name, i + 1) : std::nullopt;
        bytes.append(escaped.value_or(name[i]));
        if (escaped)
            i += 3;
    }
    return bytes;
}

QByteArray decodeListed(QByteArrayView line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            bytes.append(line[i]);
        } else if (const std::optional<char> octal = octalByte(line, i + 1)) {
            bytes.append(*octal);
            i += 3;
        } else if (const std::optional<char> letter = letterEscape(line[i + 1])) {
            bytes.append(*letter);
            i += 1;
        } else {
            bytes.append(line[i]);
        }
    }
    return bytes;
}

QHash<QString, ArchiveEntry> parseMtree(const QByteArray& output)
{
    QHash<QString, ArchiveEntry> entries;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith('#'))
            continue;
        QList<QByteArray> pieces = line.split(' ');
        pieces.removeAll(QByteArray());
        if (pieces.isEmpty())
            continue;
        const QString name = normalize(PathCodec::decode(decodeMtree(pieces.first())));
        if (name.isEmpty())
            continue;
        Fields fields;
        for (qsizetype i = 1; i < pieces.size(); ++i)
            readKeyword(pieces.at(i), fields);
        ArchiveEntry entry;
        entry.isDirectory = fields.type == "dir";
        entry.size = fields.size;
        entry.modificationDate
            = QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(fields.time, -1e13, 1e13) * 1000), Qt::UTC);
        entry.permissions = fields.mode & 0777;
        entries.insert(name, entry);
    }
    return entries;
}

QHash<QString, QString> parseStoredNames(const QByteArray& output)
{
    QHash<QString, QString> names;
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString stored = PathCodec::decode(decodeListed(line));
        const QString key = normalize(stored);
        if (!key.isEmpty())
            names.insert(key, stored);
    }
    return names;
}

}  // namespace TarListing
