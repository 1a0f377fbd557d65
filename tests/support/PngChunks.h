/*
 * Assembles tiny PNG files in memory. The text builders each return one finished chunk, so results
 * can be joined with + and handed to png(), which puts them between the header and the pixel data.
 * Lengths and checksums come from pngChunk(), through which every chunk passes.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// PNG files made chunk by chunk, for readers of their text keys.
namespace test {

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The checksum covers type and data but not the length field, while the length counts the data
    // alone.
    const QByteArray body = type + data;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                 crc.data());
    return chunk + crc;
}

inline QByteArray zlibStream(const QByteArray& text)
{
    // compress() takes size as the room available and sets it to the bytes written, so the buffer
    // starts at the worst case and is cut afterwards.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray stream(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
             uLong(text.size()));
    stream.truncate(qsizetype(size));
    return stream;
}

inline QByteArray tEXt(const QByteArray& key, const QByteArray& text)
{
    return pngChunk("tEXt", key + '\0' + text);
}

inline QByteArray zTXt(const QByteArray& key, const QByteArray& text)
{
    // The first zero ends the key, the second is the compression method, deflate.
    return pngChunk("zTXt", key + QByteArray(2, '\0') + zlibStream(text));
}

inline QByteArray iTXt(const QByteArray& key, const QByteArray& utf8, bool compressed)
{
    // After the key come the compression flag, the method, the language "en" with its end, and an
    // empty translated key with its end.
    return pngChunk("iTXt",
                    key + '\0' + char(compressed ? 1 : 0) + '\0' + "en" + '\0' + '\0'
                        + (compressed ? zlibStream(utf8) : utf8));
}

// A 1x1 grey picture around the given chunks, which come before its data.
inline QByteArray png(const QByteArray& chunks)
{
    // The explicit length keeps the zero bytes; without it the text would end at its first byte.
    const QByteArray header("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00", 13);
    // The two zero bytes are the picture's single row: a filter type, then one grey sample.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks
        + pngChunk("IDAT", zlibStream(QByteArray(2, '\0'))) + pngChunk("IEND", {});
}

}  // namespace test
