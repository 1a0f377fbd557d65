// Feeds arbitrary bytes, as UTF-8 text, to the tags editor's token splitting
// (first byte even, "T") or as the text dropped on the bookmarks window (odd,
// "D"). No finished tag is empty, padded or holds a comma or a line break,
// and the rest holds none either; a dropped row number reads back the same.

#include "FuzzSeeds.h"
#include "Quillmast/model/bookmarks/BookmarkDropText.h"
#include "Quillmast/model/tags/TagEditSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace typed_text_fuzzer {

bool breaksATag(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028)
        || c == QChar(0x2029);
}

void tags(const QString& text)
{
    const TagEditSession::Typed typed = TagEditSession::splitTyped(text);
    for (const QString& tag : typed.finished) {
        if (tag.isEmpty() || tag != tag.trimmed() || std::any_of(tag.begin(), tag.end(), breaksATag))
            std::abort();
    }
    if (std::any_of(typed.rest.begin(), typed.rest.end(), breaksATag))
        std::abort();
    if (!TagEditSession::splitTyped(typed.rest).finished.isEmpty())
        std::abort();
}

void droppedRow(const QString& text)
{
    const std::optional<int> row = BookmarkDropText::rowFrom(text);
    if (!row)
        return;
    if (BookmarkDropText::rowFrom(BookmarkDropText::fromRow(*row)) != row)
        std::abort();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({"TRed, Work\nTrip", "T  ,\r\n\xe2\x80\xa8Review", "D3", "D-12", "D+0", "Dnot a row"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        tags(text);
    else
        droppedRow(text);
    return 0;
}

}  // namespace typed_text_fuzzer
