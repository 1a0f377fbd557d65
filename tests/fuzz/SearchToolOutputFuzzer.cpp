// Feeds arbitrary bytes as the output of fd or rg to the fast search source's
// readers: the first byte picks the form and where the output is split in
// two pieces. Split or whole, the same records come out; no path holds a
// NUL and no matching line a line feed; a parsed hit's path holds no ":",
// and its context is trimmed, non-empty, at most 80 characters and one line.

#include "FuzzSeeds.h"
#include "Quillmast/model/search/LineBreaks.h"
#include "Quillmast/model/search/RipgrepHit.h"
#include "Quillmast/model/search/ToolOutputRecords.h"

#include <QTextBoundaryFinder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace search_tool_output_fuzzer {

using Records = std::vector<ToolOutputRecords::Record>;

template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

Records readAll(ToolOutputRecords::Form form, QByteArrayView output, qsizetype split)
{
    ToolOutputRecords reader(form);
    Records records = reader.feed(output.first(split));
    for (ToolOutputRecords::Record& record : reader.feed(output.sliced(split)))
        records.push_back(std::move(record));
    if (std::optional<ToolOutputRecords::Record> last = reader.finish())
        records.push_back(std::move(*last));
    return records;
}

qsizetype characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void checkHit(const ToolOutputRecords::Record& record)
{
    const std::optional<RipgrepHit> hit = RipgrepHit::parse(record.path, record.rest);
    if (!hit)
        return;
    if (hit->path.contains(QLatin1Char(':')))
        std::abort();
    if (!hit->context)
        return;
    const QString& context = *hit->context;
    const qsizetype count = characters(context);
    // Cut after trimming, a context of 80 characters may end in a space.
    const bool trimmed
        = !context.isEmpty() && !context.front().isSpace() && (count == 80 || !context.back().isSpace());
    if (!trimmed || count > 80)
        std::abort();
    for (const QChar c : context) {
        if (isLineBreak(c))
            std::abort();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({
        bytes("\x01/t/sub/\0/t/a\nb.txt\0/t/-dash.txt\0"),
        bytes("\x81/t/sub/a.txt\0"
              "1:x needle\n/t/new\nline.txt\0"
              "2:  two:needle  \r\n/t/c:olon/b\0"
              "1:n"),
        bytes("\x90/t/caf\xe9.txt\0"
              "7:caf\xe9 \xe2\x80\xa8 more\n/t/x\0seven:"),
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto form
        = (data[0] & 0x80) ? ToolOutputRecords::Form::matchingLines : ToolOutputRecords::Form::paths;
    const QByteArrayView output(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = std::min<qsizetype>(data[0] & 0x7f, output.size());
    const Records whole = readAll(form, output, output.size());
    const Records pieces = readAll(form, output, split);
    if (whole.size() != pieces.size())
        std::abort();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i].path != pieces[i].path || whole[i].rest != pieces[i].rest)
            std::abort();
        if (whole[i].path.contains('\0') || whole[i].rest.contains('\n'))
            std::abort();
        if (form == ToolOutputRecords::Form::matchingLines)
            checkHit(whole[i]);
    }
    return 0;
}

}  // namespace search_tool_output_fuzzer
