#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The eight encodings the viewer decodes text with, in the order of its
// encoding menu. Nothing guesses a file's encoding: the user picks one.
class ViewerEncodings
{
public:
    static constexpr int count = 8;

    // "UTF-8", "UTF-16", "ASCII", "ISO Latin 1", "Windows Latin 1",
    // "Mac Roman", "Japanese (EUC)", "Japanese (Shift JIS)".
    static QStringList displayNames();
    // The name of the encoding at index, "Unknown" outside the list.
    static QString displayName(int index);

    // The whole of bytes as text, or none when a byte sequence is not
    // valid in the encoding. UTF-16 takes its byte order from a BOM and is
    // little-endian without one.
    static std::optional<QString> decode(int index, QByteArrayView bytes);
    // The bytes one code unit takes in line-feed searches: 2 for UTF-16.
    static int unitSize(int index);
    // Whether UTF-16 bytes, by their BOM, are big-endian.
    static bool bigEndianUtf16(QByteArrayView head);
    // The decoder's name for QStringDecoder, for bytes whose start is head.
    static QByteArray codecName(int index, QByteArrayView head);
    // ASCII is checked by hand: no decoder refuses bytes above 0x7F.
    static bool isAscii(int index);
};
