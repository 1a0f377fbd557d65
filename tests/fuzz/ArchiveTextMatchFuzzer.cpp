// Feeds arbitrary bytes as the text of an archive entry, decoded as the
// archive search decodes it, and as the query: the first byte gives the
// query's length (its low bit the case switch). A match names a line of
// the text, and its context, without the "..." marks, is a piece of it.

#include "FuzzSeeds.h"
#include "Quillmast/model/search/ArchiveTextMatch.h"
#include "TessalCore/core/StrictUtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace archive_text_match_fuzzer {

QByteArray seed(bool caseSensitive, const QByteArray& query, const QByteArray& text)
{
    return char((query.size() << 1) | (caseSensitive ? 1 : 0)) + query + text;
}

QString decoded(const QByteArray& bytes)
{
    if (std::optional<QString> text = decodeStrictUtf8(bytes))
        return *text;
    return QString::fromLatin1(bytes);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        seed(false, "header", "The build step copies every generated header into the include folder first\n"),
        seed(true, "Needle", "one\r\ntwo\r\nNeedle\r\n"),
        seed(false, "caf\xc3\xa9",
             "x\xe2\x80\xa8"
             "e\xcc\x81"
             "CAF\xc3\x89 e\xcc\x81\xcc\x81\n"),
        seed(false, "", "\xff\xfe latin one\n"),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool caseSensitive = data[0] & 1;
    const std::size_t querySize = std::min<std::size_t>(data[0] >> 1, size - 1);
    const QString query = decoded(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(querySize)));
    const QString text = decoded(
        QByteArray(reinterpret_cast<const char*>(data + 1 + querySize), qsizetype(size - 1 - querySize)));

    const std::optional<ArchiveTextMatch::LineMatch> match
        = ArchiveTextMatch::firstLine(text, query, caseSensitive);
    if (!match)
        return 0;
    if (match->line < 1 || match->line > text.size() + 1)
        std::abort();
    QString piece = match->context;
    if (piece.startsWith(QLatin1String("...")))
        piece.remove(0, 3);
    if (piece.endsWith(QLatin1String("...")))
        piece.chop(3);
    if (!text.contains(piece))
        std::abort();
    return 0;
}

}  // namespace archive_text_match_fuzzer
