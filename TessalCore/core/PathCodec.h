#pragma once

#include <QByteArray>
#include <QString>

// Linux names are bytes, not text. Every conversion between a file-system
// path and a QString goes through here, so that every name round-trips:
// valid UTF-8 decodes as usual, and each byte that is not part of valid
// UTF-8 decodes to a lone surrogate U+DC80..U+DCFF that encodes back to that
// same byte. Operations always use the exact text; only what is shown to
// the user replaces the escaped bytes.
class PathCodec
{
public:
    static QByteArray encode(QStringView text);
    static QString decode(QByteArrayView bytes);
    static QString decode(const char* bytes) { return decode(QByteArrayView(bytes)); }

    // Whether the text holds bytes that are not valid UTF-8.
    static bool hasEscapedBytes(QStringView text);
    // The text for people: each escaped byte shows as U+FFFD.
    static QString displayText(const QString& text);
    // The text with each escaped byte written as "\xE9": for logs and for
    // telling apart two names that show alike.
    static QString escapedText(const QString& text);

private:
    static bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
};
