// Feeds arbitrary bytes to the diff's file decoding as two files (the first
// byte chooses where the first ends) and diffs what they decode to. A side
// that may be saved must write back to exactly its bytes, and the rows must
// give each side's lines back in order, numbered without gaps.

#include "Quillmast/model/diff/DiffEngine.h"

#include "tests/fuzz/FuzzSeeds.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace diff_file_fuzzer {

template <qsizetype N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

void checkSide(const QByteArray& bytes, const DiffFile& file)
{
    if (!file.format.canSave())
        return;
    const auto written = DiffEngine::encode(DiffEngine::splitLines(file.text).join(file.format.lineEnding),
                                            *file.format.encoding);
    if (!written || *written != bytes)
        std::abort();
}

void checkColumn(const QList<DiffLine>& column, const QStringList& lines, DiffLineType placeholderType)
{
    qint64 next = 1;
    for (const DiffLine& cell : column) {
        if (cell.isPlaceholder()) {
            if (cell.type != placeholderType || !cell.content.isEmpty())
                std::abort();
            continue;
        }
        if (*cell.lineNumber != next || cell.content != lines.at(qsizetype(next - 1)))
            std::abort();
        ++next;
    }
    if (next != lines.size() + 1)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    writeFuzzSeeds({bytes("\x05"
                          "a\nb\nc\nb\na\n"),
                    bytes("\x08"
                          "x\r\nold\r\ny\nx\r\nnew\r\ny\r\n"),
                    bytes("\x06\xff\xfe"
                          "a\0\n\0caf\xe9\n"),
                    bytes("\x00\xfe\xff\0a\0\r\0\n")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray all(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = std::min<qsizetype>(data[0], all.size());
    const QByteArray leftBytes = all.left(split);
    const QByteArray rightBytes = all.mid(split);
    const DiffFile left = DiffEngine::decode(leftBytes);
    const DiffFile right = DiffEngine::decode(rightBytes);
    checkSide(leftBytes, left);
    checkSide(rightBytes, right);
    const DiffResult result
        = DiffEngine::diff(left.text, right.text, QStringLiteral("l"), QStringLiteral("r"));
    if (result.leftLines.size() != result.rightLines.size())
        std::abort();
    checkColumn(result.leftLines, DiffEngine::splitLines(left.text), DiffLineType::added);
    checkColumn(result.rightLines, DiffEngine::splitLines(right.text), DiffLineType::removed);
    return 0;
}

}  // namespace diff_file_fuzzer
