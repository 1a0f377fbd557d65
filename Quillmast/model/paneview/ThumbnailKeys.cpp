/*
 * Walks a PNG's chunks from the signature onwards and collects three named text values, inflating
 * compressed ones up to a fixed bound. Each chunk passes a length check, a type and CRC check and
 * a key lookup before its text is decoded. The result is then compared as text with a file's URI,
 * modification time and size to tell whether the thumbnail still matches.
 */
#include "Quillmast/model/paneview/ThumbnailKeys.h"

#include <QtEndian>

#include <zlib.h>

namespace {

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
// The longest key PNG allows.
constexpr qsizetype kMostKeyBytes = 79;

// The zlib stream inflated, or nothing when it is damaged or longer than the bound.
std::optional<QByteArray> inflated(QByteArrayView compressed)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    // One byte more than allowed, so an overlong text shows itself: it either fills the buffer
    // without reaching the stream's end or produces 65537 bytes, and both are refused below.
    QByteArray text(ThumbnailKeys::mostTextBytes + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = uInt(text.size());
    // The whole input and output are supplied at once, so one call must finish; a truncated stream
    // gives another status than Z_STREAM_END.
    const int status = inflate(&stream, Z_FINISH);
    const qsizetype produced = text.size() - qsizetype(stream.avail_out);
    inflateEnd(&stream);
    if (status != Z_STREAM_END || produced > ThumbnailKeys::mostTextBytes)
        return std::nullopt;
    text.truncate(produced);
    return text;
}

// The text of one tEXt, zTXt or iTXt chunk's data after its key and NUL.
std::optional<QString> textOf(QByteArrayView type, QByteArrayView rest)
{
    if (type == "tEXt")
        return QString::fromLatin1(rest);
    if (type == "zTXt") {
        // The leading byte is the compression method, and 0 (deflate) is the one PNG defines.
        if (rest.isEmpty() || rest.front() != 0)
            return std::nullopt;
        const std::optional<QByteArray> text = inflated(rest.sliced(1));
        return text ? std::optional(QString::fromLatin1(*text)) : std::nullopt;
    }
    // iTXt: compression flag and method, then a language tag and a translated key, each ending in NUL.
    if (rest.size() < 2 || rest[1] != 0)
        return std::nullopt;
    const bool compressed = rest[0] != 0;
    rest = rest.sliced(2);
    // Steps over the language tag and the translated key; what is left is the text, UTF-8 here
    // where the other two types use Latin-1.
    for (int skipped = 0; skipped < 2; ++skipped) {
        const qsizetype end = rest.indexOf('\0');
        if (end < 0)
            return std::nullopt;
        rest = rest.sliced(end + 1);
    }
    if (!compressed)
        return QString::fromUtf8(rest);
    const std::optional<QByteArray> text = inflated(rest);
    return text ? std::optional(QString::fromUtf8(*text)) : std::nullopt;
}

}  // namespace

ThumbnailKeys ThumbnailKeys::read(const QByteArray& png)
{
    ThumbnailKeys keys;
    if (!png.startsWith(kSignature))
        return keys;
    qsizetype at = kSignature.size();
    // A chunk takes 12 bytes besides its data: 4 each for length, type and CRC.
    while (png.size() - at >= 12) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        // Compared before use, so the data and CRC reads stay inside the buffer. With 20 bytes
        // left, a length of up to 8 is accepted.
        if (length > quint32(png.size() - at - 12))
            break;
        const QByteArrayView type(png.constData() + at + 4, 4);
        const QByteArrayView data(png.constData() + at + 8, qsizetype(length));
        const quint32 crc = qFromBigEndian<quint32>(data.data() + data.size());
        // Advanced before the tests below, so each continue goes on to the next chunk.
        at += 12 + qsizetype(length);
        if (type == "IEND")
            break;
        // The CRC covers type and data, which lie next to each other, hence 4 + length bytes
        // starting at the type.
        if ((type != "tEXt" && type != "zTXt" && type != "iTXt")
            || crc32(0, reinterpret_cast<const Bytef*>(type.data()), uInt(4 + length)) != crc)
            continue;
        const qsizetype keyEnd = data.indexOf('\0');
        if (keyEnd < 1 || keyEnd > kMostKeyBytes)
            continue;
        const QString key = QString::fromLatin1(data.first(keyEnd));
        std::optional<QString>* field = key == uriKey ? &keys.uri
            : key == mtimeKey                         ? &keys.mtime
            : key == sizeKey                          ? &keys.size
                                                      : nullptr;
        if (!field)
            continue;
        // A text that cannot be decoded leaves the value of an earlier chunk with the same key in
        // place.
        if (std::optional<QString> text = textOf(type, data.sliced(keyEnd + 1)))
            *field = std::move(text);
    }
    return keys;
}

bool ThumbnailKeys::describe(const QString& fileUri, qint64 fileMtime, qint64 fileSize) const
{
    // An absent uri or mtime never equals a value, so a thumbnail without them does not match. The
    // time is compared as decimal text, so "0123" would not match 123.
    return uri == fileUri && mtime == QString::number(fileMtime)
        && (!size || size->isEmpty() || *size == QString::number(fileSize));
}
