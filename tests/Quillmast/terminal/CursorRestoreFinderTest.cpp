#include "Quillmast/model/terminal/CursorRestoreFinder.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {

// The offsets in the whole output just past each restore, with the output
// handed over in two pieces cut at `split`.
QList<qsizetype> restoreEnds(const QByteArray& bytes, qsizetype split)
{
    CursorRestoreFinder finder;
    QList<qsizetype> ends;
    qsizetype offset = 0;
    for (const QByteArrayView piece : {QByteArrayView(bytes).first(split), QByteArrayView(bytes).sliced(split)}) {
        for (qsizetype end = finder.nextRestoreEnd(piece, 0); end >= 0; end = finder.nextRestoreEnd(piece, end))
            ends.append(offset + end);
        offset += piece.size();
    }
    return ends;
}

TEST(CursorRestoreFinderTest, FindsEveryRestoreLibvtermActsOnWhereverTheOutputIsCut)
{
    const struct
    {
        QByteArray output;
        QList<qsizetype> ends;
    } cases[] = {
        {"ab\x1b" "8c\x1b" "8", {4, 7}},
        {"\x1b\r\n8", {4}},
        {QByteArray("\x1b\0\x7f" "8", 4), {4}},
        {"\x1b\x1b" "8", {3}},
        {"\x1b\x05\xff\xff" "8", {5}},
        {"\x1b\x9e\xc2\x85" "8x\x1b" "8", {5, 8}},
        {"\x1b[2\x1b" "8", {5}},
        // CAN and SUB cancel; other bytes make another sequence.
        {"\x1b\x18" "8", {}},
        {"\x1b\x1a" "8", {}},
        {"\x1b#8", {}},
        {"\x1b 8", {}},
        {"8\x1b" "7", {}},
    };
    for (const auto& c : cases) {
        for (qsizetype split = 0; split <= c.output.size(); ++split)
            EXPECT_EQ(restoreEnds(c.output, split), c.ends) << c.output.toHex().constData() << " cut at " << split;
    }
}

}  // namespace
