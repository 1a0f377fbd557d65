/*
 * Maps the viewer's encoding index to a menu name, a codec and a strict decode. The table's order
 * is the index, so the names, the codecs and the two constants below must move together. UTF-16
 * bypasses its table codec, because codecName picks the byte order from the first two bytes.
 */
#include "Quillmast/model/viewer/ViewerEncodings.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

struct Encoding
{
    const char* displayName;
    const char* codec;
};

constexpr std::array<Encoding, ViewerEncodings::count> encodings = {{
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16LE"},
    {"ASCII", "US-ASCII"},
    {"ISO Latin 1", "ISO-8859-1"},
    {"Windows Latin 1", "windows-1252"},
    {"Mac Roman", "macintosh"},
    {"Japanese (EUC)", "EUC-JP"},
    {"Japanese (Shift JIS)", "Shift_JIS"},
}};

// Positions in the table above; a reordered table needs new values here.
constexpr int utf16 = 1;
constexpr int ascii = 2;

}  // namespace

QStringList ViewerEncodings::displayNames()
{
    QStringList names;
    for (const Encoding& encoding : encodings)
        names.append(QString::fromLatin1(encoding.displayName));
    return names;
}

QString ViewerEncodings::displayName(int index)
{
    if (index < 0 || index >= count)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(encodings[index].displayName);
}

bool ViewerEncodings::bigEndianUtf16(QByteArrayView head)
{
    return head.size() >= 2 && quint8(head[0]) == 0xFE && quint8(head[1]) == 0xFF;
}

QByteArray ViewerEncodings::codecName(int index, QByteArrayView head)
{
    if (index == utf16)
        return bigEndianUtf16(head) ? QByteArrayLiteral("UTF-16BE") : QByteArrayLiteral("UTF-16LE");
    // An index outside the list is clamped, unlike in displayName: -1 gives UTF-8 and 8 gives
    // Shift_JIS.
    return QByteArray(encodings[std::clamp(index, 0, count - 1)].codec);
}

bool ViewerEncodings::isAscii(int index)
{
    return index == ascii;
}

int ViewerEncodings::unitSize(int index)
{
    return index == utf16 ? 2 : 1;
}

std::optional<QString> ViewerEncodings::decode(int index, QByteArrayView bytes)
{
    if (isAscii(index) && std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) > 0x7F; }))
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call, so bytes must hold the whole text.
    QStringDecoder decoder(codecName(index, bytes).constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // The byte order mark chose the order; it is not part of the text.
    if (index == utf16 && text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}
