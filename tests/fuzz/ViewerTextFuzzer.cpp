// Feeds arbitrary file content to what the file viewer reads it with: the
// binary test, the decoders of its eight encodings, the syntax colouring of
// each kind of file and the hex dump. The first byte picks the encoding and
// the kind of file. Colour runs must lie inside the text, sorted and apart;
// valid UTF-8 must decode to text that encodes back to the same bytes; every
// full dump row is 78 characters.

#include "Quillmast/model/viewer/BinarySniffer.h"
#include "Quillmast/model/viewer/HexDump.h"
#include "Quillmast/model/viewer/SyntaxColouring.h"
#include "Quillmast/model/viewer/ViewerEncodings.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace viewer_text_fuzzer {

const char* const fileNames[] = {"a.txt", "a.c", "a.json", "a.xml", "a.sh", "a.md"};

void checkRuns(const ColourRuns& runs, qsizetype length)
{
    qsizetype end = 0;
    for (const ColourRun& run : runs) {
        if (run.start < end || run.length <= 0 || run.start + run.length > length)
            std::abort();
        end = run.start + run.length;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds(
        {QByteArray("\x08int main() { return 0; } // done\n/* block\n */ \"s\\\"\" 'c' 42.5\n#define X\n"),
         QByteArray("\x10{\"key\": \"value\", \"n\": -1.5, \"t\": true, \"a\": [1, null]}"),
         QByteArray("\x18<a href=\"x\">text > more</a><!-- note -->"),
         QByteArray("\x20if [ -n \"$HOME\" ]; then echo ${PATH} # comment\nfi\n"),
         QByteArray("\x28# Title\n**bold** *it* `code` [link](url)\n"),
         QByteArray("\x01\xFF\xFEh\0i\0\n\0", 9), QByteArray("\x06\xC6\xFC\xCB\xDC\n"),
         QByteArray("\x00"
                    "caf\xC3\xA9\x00\x01\x02\xFF",
                    11)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int encoding = data[0] % ViewerEncodings::count;
    const QString fileName = QString::fromLatin1(fileNames[(data[0] / ViewerEncodings::count) % 6]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    BinarySniffer::isBinary(bytes);
    if (const std::optional<QString> text = ViewerEncodings::decode(encoding, bytes)) {
        if (encoding == 0 && !bytes.startsWith("\xEF\xBB\xBF") && text->toUtf8() != bytes)
            std::abort();
        checkRuns(SyntaxColouring::colour(*text, fileName), text->size());
    }
    const QString dump = HexDump::dump(bytes, 0);
    const QStringList rows = dump.split(QLatin1Char('\n'));
    for (qsizetype row = 0; row + 2 < rows.size(); ++row) {
        if (rows[row].size() != HexDump::rowWidth)
            std::abort();
    }
    return 0;
}

}  // namespace viewer_text_fuzzer
