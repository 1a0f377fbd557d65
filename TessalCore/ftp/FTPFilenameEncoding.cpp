/*
 * Maps a host to the character set of its file names and converts names between that set and
 * QString. The choice is stored per host in a dictionary under one defaults key, which set writes
 * and forHost reads; a missing or unknown entry means UTF-8. decode and encode take the encoding
 * as an argument, and a name that does not fit it falls back to UTF-8 or PathCodec instead of
 * failing.
 */
#include "TessalCore/ftp/FTPFilenameEncoding.h"

#include "TessalCore/core/PathCodec.h"
#include "TessalCore/core/StrictUtf8.h"
#include "TessalCore/platform/UserDefaults.h"

#include <QVariantMap>

#include <cerrno>
#include <iconv.h>

namespace FTPFilenameEncodings {

namespace {

struct EncodingRow
{
    FTPFilenameEncoding encoding;
    const char* raw;
    const char* displayName;
    // The glibc iconv name.
    const char* charset;
};

// rowOf indexes this table with the enumerator's number, so the rows must stand in the enum's
// order. The raw names are what set stores: changing one makes saved entries read as UTF-8.
constexpr EncodingRow kRows[] = {
    {FTPFilenameEncoding::utf8, "utf8", "UTF-8", "UTF-8"},
    {FTPFilenameEncoding::latin1, "latin1", "ISO-8859-1 (Latin-1)", "ISO-8859-1"},
    {FTPFilenameEncoding::macroman, "macroman", "MacRoman", "MACINTOSH"},
    {FTPFilenameEncoding::windows1252, "windows1252", "Windows-1252", "CP1252"},
    {FTPFilenameEncoding::shiftJIS, "shiftJIS", "Shift_JIS", "SHIFT_JIS"},
    {FTPFilenameEncoding::gb18030, "gb18030", "GB18030", "GB18030"},
    {FTPFilenameEncoding::big5, "big5", "Big5", "BIG5"},
    {FTPFilenameEncoding::euckr, "euckr", "EUC-KR", "EUC-KR"},
};

const EncodingRow& rowOf(FTPFilenameEncoding encoding)
{
    return kRows[int(encoding)];
}

// The whole input converted, or nothing when any of it is not valid in
// the source character set or has no form in the target one.
std::optional<QByteArray> convert(const QByteArray& input, const char* from, const char* to)
{
    const iconv_t converter = iconv_open(to, from);
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* out = output.data();
    size_t outLeft = size_t(output.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1))
            continue;
        // E2BIG only means that the output is full. Other errors mean an invalid or cut-off
        // sequence, or a character the target lacks, and end the whole conversion with nothing.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // resize may move the buffer, so the write position is saved as an offset and taken again
        // afterwards.
        const qsizetype used = out - output.data();
        output.resize(output.size() * 2);
        out = output.data() + used;
        outLeft = size_t(output.size() - used);
    }
    // Flushes a stateful encoding's closing shift sequence.
    if (ok && iconv(converter, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        ok = false;
    iconv_close(converter);
    if (!ok)
        return std::nullopt;
    output.truncate(out - output.data());
    return output;
}

}  // namespace

QString toRaw(FTPFilenameEncoding encoding)
{
    return QString::fromLatin1(rowOf(encoding).raw);
}

std::optional<FTPFilenameEncoding> fromRaw(const QString& raw)
{
    for (const EncodingRow& row : kRows) {
        if (raw == QLatin1String(row.raw))
            return row.encoding;
    }
    return std::nullopt;
}

QList<FTPFilenameEncoding> allCases()
{
    QList<FTPFilenameEncoding> cases;
    for (const EncodingRow& row : kRows)
        cases.append(row.encoding);
    return cases;
}

QString displayName(FTPFilenameEncoding encoding)
{
    return QString::fromLatin1(rowOf(encoding).displayName);
}

void set(UserDefaults& defaults, FTPFilenameEncoding encoding, const QString& host)
{
    QVariantMap hosts = defaults.value(defaultsKey).toMap();
    // UTF-8 is what forHost gives for a host without an entry, so choosing it drops the entry
    // instead of storing it.
    if (encoding == FTPFilenameEncoding::utf8)
        hosts.remove(host);
    else
        hosts.insert(host, toRaw(encoding));
    defaults.set(defaultsKey, hosts);
}

FTPFilenameEncoding forHost(const UserDefaults& defaults, const QString& host)
{
    if (defaults.typeOf(defaultsKey) != UserDefaults::StoredType::dictionary)
        return FTPFilenameEncoding::utf8;
    const QVariant entry = defaults.value(defaultsKey).toMap().value(host);
    if (entry.typeId() != QMetaType::QString)
        return FTPFilenameEncoding::utf8;
    return fromRaw(entry.toString()).value_or(FTPFilenameEncoding::utf8);
}

QString decode(const QByteArray& bytes, FTPFilenameEncoding encoding)
{
    // Each byte is one character in Latin-1, so this cannot fail: 0xE9 is "é".
    if (encoding == FTPFilenameEncoding::latin1)
        return QString::fromLatin1(bytes);
    if (encoding != FTPFilenameEncoding::utf8) {
        if (const std::optional<QByteArray> utf8 = convert(bytes, rowOf(encoding).charset, "UTF-8"))
            return QString::fromUtf8(*utf8);
    }
    // Reached for UTF-8 and for bytes that are invalid in the chosen set; names that are not valid
    // UTF-8 either go to PathCodec.
    if (const std::optional<QString> text = decodeStrictUtf8(bytes))
        return *text;
    return PathCodec::decode(bytes);
}

QByteArray encode(const QString& text, FTPFilenameEncoding encoding)
{
    // Text holding PathCodec's escaped bytes goes back through PathCodec, the counterpart of
    // decode's last resort.
    if (encoding == FTPFilenameEncoding::utf8 || PathCodec::hasEscapedBytes(text))
        return PathCodec::encode(text);
    if (const std::optional<QByteArray> bytes = convert(text.toUtf8(), "UTF-8", rowOf(encoding).charset))
        return *bytes;
    // One character without a form in the set, such as "€" in ISO-8859-1, sends the whole name
    // this way; nothing is left half converted.
    return PathCodec::encode(text);
}

}  // namespace FTPFilenameEncodings
