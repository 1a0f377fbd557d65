/*
 * Exercises the rows a file viewer shows, for text read page by page, for text held whole and for
 * hex dumps. Row sources answer at once if their pages are there; otherwise they give nothing and
 * signal a change later, so the helpers ask again until the rows come. Sparse files of two GiB
 * show that opening, jumping and reading backwards touch few pages, and a page count stands in for
 * the cost. An anchor is a byte offset in paged text, a line number in whole text and a row number
 * in a hex dump.
 */
#include "Quillmast/model/viewer/HexRows.h"
#include "Quillmast/model/viewer/LaterDeleted.h"
#include "Quillmast/model/viewer/PageCache.h"
#include "Quillmast/model/viewer/PagedFile.h"
#include "Quillmast/model/viewer/PagedTextRows.h"
#include "Quillmast/model/viewer/WholeTextRows.h"
#include "TessalCore/core/PathCodec.h"
#include "tests/Quillmast/viewer/ViewerRowTexts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One more than a 32-bit signed int can hold, so an offset cut to int would show up.
constexpr qint64 twoGiB = 2LL * 1024 * 1024 * 1024;

// Rows once their pages came.
QList<ViewerRow> rowsOf(ViewerRows& rows, qint64 anchor, int count)
{
    for (;;) {
        // An empty answer means that pages are still on their way. The spy stands before the
        // question, so it also sees signals sent while the question is answered. A wait that runs
        // out records a failure, and the loop asks again.
        QSignalSpy changed(&rows, &ViewerRows::changed);
        if (const std::optional<QList<ViewerRow>> shown = rows.rows(anchor, count))
            return *shown;
        EXPECT_TRUE(changed.wait(30000));
    }
}

// Gives the anchor of the row above the given one, with the same loop of asking and waiting.
qint64 rowBeforeOf(ViewerRows& rows, qint64 anchor)
{
    for (;;) {
        QSignalSpy changed(&rows, &ViewerRows::changed);
        if (const std::optional<qint64> before = rows.rowBefore(anchor))
            return *before;
        EXPECT_TRUE(changed.wait(30000));
    }
}

using test::textsOf;

// A sparse file of two GiB with lines of text at its start, its middle and
// its end; the holes between read as NUL bytes.
class SparseLogTest : public ::testing::Test
{
protected:
    SparseLogTest()
        : m_path(makeLog(QStringLiteral("huge.log"), twoGiB))
        , m_file(laterDeleted(new PagedFile(PagedFile::openCache(m_path))))
    {
    }

    // Sets the length first and then writes three small pieces, so the file takes little room on
    // disk. The last piece is 24 bytes long and ends exactly at the end of the file.
    QString makeLog(const QString& name, qint64 size)
    {
        const QString path = m_dir.file(name);
        const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, size), 0);
        write(fd, 0, "first line\nsecond line\n");
        // The leading line feed ends the long run of NUL bytes, so "middle line" starts at size /
        // 2 + 1.
        write(fd, size / 2, "\nmiddle line\nafter middle\n");
        write(fd, size - 24, "\nnext to last\nlast line\n");
        ::close(fd);
        return path;
    }

    static void write(int fd, qint64 offset, const QByteArray& bytes)
    {
        EXPECT_EQ(pwrite(fd, bytes.constData(), size_t(bytes.size()), offset), bytes.size());
    }

    PageCache& cache() const { return *m_file->cache(); }

    test::TempDir m_dir;
    QString m_path;
    std::shared_ptr<PagedFile> m_file;
};

TEST_F(SparseLogTest, OpensWithTheFirstRowsAfterReadingAFewPages)
{
    PagedTextRows rows(m_file, 0, m_path, "first");
    EXPECT_EQ(rows.anchorEnd(), twoGiB);
    const QList<ViewerRow> shown = rowsOf(rows, 0, 2);
    EXPECT_EQ(textsOf(shown), (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
    // "first line" and its line feed take 11 bytes, so the second row starts at offset 11.
    EXPECT_EQ(shown[1].anchor, 11);
    EXPECT_LE(cache().pagesRead(), 8);
}

TEST_F(SparseLogTest, TheEndAndTheMiddleReadOnlyTheirOwnPages)
{
    PagedTextRows rows(m_file, 0, m_path, {});
    // Steps back from the end of the file. The final line feed does not open an empty row, so the
    // first step lands on "last line".
    const qint64 last = rowBeforeOf(rows, rows.anchorEnd());
    const qint64 nextToLast = rowBeforeOf(rows, last);
    EXPECT_EQ(textsOf(rowsOf(rows, nextToLast, 5)),
              (QStringList{QStringLiteral("next to last"), QStringLiteral("last line")}));

    // Jumps straight to the middle, past the line feed written at exactly half the size.
    const QList<ViewerRow> middle = rowsOf(rows, twoGiB / 2 + 1, 2);
    EXPECT_EQ(middle[0].text, QStringLiteral("middle line"));
    EXPECT_EQ(middle[0].anchor, twoGiB / 2 + 1);
    EXPECT_EQ(middle[1].text, QStringLiteral("after middle"));
    // A few MiB for all three places, never the file.
    EXPECT_LE(cache().pagesRead() * PageCache::pageSize, 4 * 1024 * 1024);
}

TEST_F(SparseLogTest, HexRowsAreFormattedFromTheirOffsets)
{
    HexRows rows(m_file);
    // A row shows 16 bytes, so anchors count rows here and not bytes.
    EXPECT_EQ(rows.anchorEnd(), twoGiB / 16);
    // Asks for four rows from the last one and gets just the one that is there.
    const QList<ViewerRow> end = rowsOf(rows, rows.anchorEnd() - 1, 4);
    ASSERT_EQ(end.size(), 1);
    // The offset is 2 GiB less 16. The row holds the end of "next to last", a line feed and "last
    // line" with its own, and both line feeds show as dots.
    EXPECT_EQ(
        end[0].text,
        QStringLiteral("7FFFFFF0  20 6C 61 73 74 0A 6C 61  73 74 20 6C 69 6E 65 0A  | last.last line.|"));
}

// A search decodes every byte before its hit, so it runs over a log a few
// times the cache's bound instead of the two GiB: past the bound is what it
// must keep within.
TEST_F(SparseLogTest, ASearchFindsTheLastLineWithinTheCacheBound)
{
    // The 5 extra bytes make a short last page. "last line" starts 10 bytes before the end, so its
    // first 5 letters lie on one page and the rest on the next, and the search has to match across
    // the border.
    const qint64 size = 4 * PagedFile::defaultMaxPages * PageCache::pageSize + 5;
    const QString path = makeLog(QStringLiteral("long.log"), size);
    const std::shared_ptr<PagedFile> file = laterDeleted(new PagedFile(PagedFile::openCache(path)));
    // The test says something about the bound only if the file is larger than the cache may grow.
    ASSERT_GT(file->cache()->size(), file->cache()->maxPages() * PageCache::pageSize);
    PagedTextRows rows(file, 0, path, {});
    const std::atomic_bool cancelled = false;
    // Searched in capitals although the file has small letters, so case must not matter.
    const std::optional<ViewerHit> hit = rows.find(QStringLiteral("LAST LINE"), cancelled);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->position.column, 0);
    EXPECT_EQ(hit->position.anchor, size - 10);
    EXPECT_EQ(hit->length, 9);
    EXPECT_EQ(textsOf(rowsOf(rows, hit->position.anchor, 1)), QStringList{QStringLiteral("last line")});
    EXPECT_LE(file->cache()->keptPages(), file->cache()->maxPages());
}

TEST(PageCacheTest, AWholeFilePassLeavesThePagesInViewKept)
{
    test::TempDir dir;
    QByteArray content;
    for (int page = 0; page < 12; ++page)
        content += QByteArray(PageCache::pageSize, char('a' + page));
    // Twelve pages against room for four: a pass that stored its pages would push out the one in
    // view.
    PageCache cache(dir.file(QStringLiteral("log.txt"), content), 4);
    EXPECT_EQ(cache.read(PageCache::pageSize * 5, 3), "fff");
    EXPECT_EQ(cache.readThrough(0, content.size()), content);
    // The full pass is not counted either. The one page read is page 5, filled with 'f', from the
    // short read before it.
    EXPECT_EQ(cache.pagesRead(), 1);
    EXPECT_EQ(cache.keptPages(), 1);
    EXPECT_TRUE(cache.keptPage(5));
}

TEST(PagedTextRowsTest, ASelectionAcrossPagesCopiesWhole)
{
    test::TempDir dir;
    QByteArray bytes;
    for (int line = 0; line < 40000; ++line)
        bytes += "line " + QByteArray::number(line) + "\n";
    const QString path = dir.file(QStringLiteral("lines.txt"), bytes);
    PagedTextRows rows(laterDeleted(new PagedFile(PagedFile::openCache(path, 2))), 0, path, {});
    const qint64 from = bytes.indexOf("line 10\n");
    const qint64 to = bytes.indexOf("line 39000\n");
    const QString text = rows.textBetween({to, 7}, {from, 2});
    EXPECT_EQ(text, QString::fromLatin1(bytes.mid(from + 2, to + 7 - from - 2)));
    EXPECT_GT(text.size(), 4 * PageCache::pageSize);
}

TEST_F(SparseLogTest, ATruncatedFileShowsWhatIsLeftAndSaysSo)
{
    PagedTextRows rows(m_file, 0, m_path, {});
    QSignalSpy failed(m_file.get(), &PagedFile::readFailed);
    // Cut after the file was opened at its full size, so the rows still expect two GiB. The 30
    // bytes left cover the first two lines, which take 23.
    ASSERT_EQ(truncate(PathCodec::encode(m_path).constData(), 30), 0);
    const QList<ViewerRow> end = rowsOf(rows, twoGiB - 10, 3);
    EXPECT_TRUE(end.isEmpty() || end[0].text.isEmpty());
    // The failure is reported once, though three rows were asked for.
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(cache().shrank());
    EXPECT_EQ(textsOf(rowsOf(rows, 0, 2)),
              (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
}

TEST(PagedTextRowsTest, ALineLongerThanARowIsCutIntoRows)
{
    test::TempDir dir;
    // Ten bytes over the limit give one full row, then a row of ten, then the next line.
    const QByteArray line(PagedTextRows::maxRowBytes + 10, 'x');
    const QString path = dir.file(QStringLiteral("long.txt"), line + "\ntail\n");
    PagedTextRows rows(laterDeleted(new PagedFile(PagedFile::openCache(path))), 0, path, {});
    const QList<ViewerRow> shown = rowsOf(rows, 0, 5);
    EXPECT_EQ(textsOf(shown),
              (QStringList{QString(PagedTextRows::maxRowBytes, QLatin1Char('x')),
                           QStringLiteral("xxxxxxxxxx"), QStringLiteral("tail")}));
    // Going back stops at the same cuts as going forward. Jumping to the start of the line would
    // skip the second row.
    EXPECT_EQ(rowBeforeOf(rows, shown[2].anchor), shown[1].anchor);
    EXPECT_EQ(rowBeforeOf(rows, shown[1].anchor), 0);
}

TEST(PagedTextRowsTest, TheWholeFileIsCheckedForItsEncoding)
{
    test::TempDir dir;
    QByteArray bytes(300000, 'a');
    // The bad byte stands far into the file, so checking just the beginning would miss it.
    // Encoding 0 rejects it and encoding 3 accepts it.
    bytes[250000] = '\xFF';
    const QString path = dir.file(QStringLiteral("bad.txt"), bytes);
    const std::atomic_bool cancelled = false;
    PageCache cache(path, 4);
    EXPECT_FALSE(PagedTextRows::decodesWhole(cache, 0, cancelled));
    EXPECT_TRUE(PagedTextRows::decodesWhole(cache, 3, cancelled));
    EXPECT_LE(cache.keptPages(), 4);
}

TEST(PagedTextRowsTest, Utf16LinesEndAtTwoByteLineFeeds)
{
    test::TempDir dir;
    // The length is given because the text contains NUL bytes and would otherwise end at the first
    // one. The byte order mark counts in the 12 bytes but shows in no row.
    const QString path = dir.file(QStringLiteral("wide.txt"), QByteArray("\xFF\xFEh\0i\0\n\0o\0k\0", 12));
    PagedTextRows rows(laterDeleted(new PagedFile(PagedFile::openCache(path))), 1, path, "\xFF\xFE");
    EXPECT_EQ(textsOf(rowsOf(rows, 0, 3)), (QStringList{QStringLiteral("hi"), QStringLiteral("ok")}));
}

TEST(WholeTextRowsTest, LinesCarryTheirColoursAndSearchIgnoresCase)
{
    // The lines end in different ways, and neither the carriage return nor the line feed may show
    // up in a row.
    const auto content = WholeTextRows::build("int a;\r\n// ABC\nx", 0, QStringLiteral("a.c"));
    ASSERT_TRUE(content);
    WholeTextRows rows(*content);
    const QList<ViewerRow> shown = *rows.rows(0, 10);
    EXPECT_EQ(textsOf(shown),
              (QStringList{QStringLiteral("int a;"), QStringLiteral("// ABC"), QStringLiteral("x")}));
    EXPECT_EQ(shown[0].runs, (ColourRuns{{0, 3, SyntaxColor::keyword}}));
    EXPECT_EQ(shown[1].runs, (ColourRuns{{0, 6, SyntaxColor::comment}}));
    const std::atomic_bool cancelled = false;
    EXPECT_EQ(rows.find(QStringLiteral("abc"), cancelled), (ViewerHit{{1, 3}, 3}));
    // The same search gives the same hit, so a search does not carry on from the one before.
    EXPECT_EQ(rows.find(QStringLiteral("abc"), cancelled), (ViewerHit{{1, 3}, 3}));
    EXPECT_EQ(rows.find(QStringLiteral("zzz"), cancelled), std::nullopt);
    // Copied text keeps the file's own line ending, here a carriage return and a line feed.
    EXPECT_EQ(rows.textBetween({0, 4}, {1, 2}), QStringLiteral("a;\r\n//"));
}

TEST(WholeTextRowsTest, BytesThatDoNotDecodeGiveNothing)
{
    EXPECT_FALSE(WholeTextRows::build("\x80\x81", 0, QStringLiteral("a.txt")));
    const auto empty = WholeTextRows::build({}, 0, QStringLiteral("a.txt"));
    ASSERT_TRUE(empty);
    // An empty file still has one row, unlike bytes that cannot be decoded, which give no content
    // at all.
    EXPECT_EQ(WholeTextRows(*empty).anchorEnd(), 1);
}

TEST(HexRowsTest, ASearchRunsOverTheDumpText)
{
    test::TempDir dir;
    QByteArray bytes(200000, 'a');
    // Offset 150000 is 16 times 9375, so the three bytes open a row.
    bytes.replace(150000, 3, "XyZ");
    const QString path = dir.file(QStringLiteral("data.bin"), bytes);
    HexRows rows(laterDeleted(new PagedFile(PagedFile::openCache(path))));
    const std::atomic_bool cancelled = false;
    // Matches the byte column, where X, y and Z appear as 58 79 5A, again without regard to case.
    const std::optional<ViewerHit> hit = rows.find(QStringLiteral("58 79 5a"), cancelled);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->position.anchor, 150000 / 16);
    // The bar stands before the text column, so this matches just because the bytes open their
    // row.
    EXPECT_EQ(rows.find(QStringLiteral("|xyzaaa"), cancelled)->position.anchor, 150000 / 16);
    const QString bytesColumn = QStringLiteral("61 ").repeated(8);
    // Takes the whole of row 0 and the first 8 characters of row 1, which are its offset, 16 in
    // hex.
    EXPECT_EQ(rows.textBetween({0, 0}, {1, 8}),
              QStringLiteral("00000000  ") + bytesColumn + QLatin1Char(' ') + bytesColumn
                  + QStringLiteral(" |") + QString(16, QLatin1Char('a')) + QStringLiteral("|\n00000010"));
}

}  // namespace
