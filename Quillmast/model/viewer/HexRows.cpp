/*
 * Shows, copies and searches a paged file as a hex dump, using the row number as anchor, so that
 * row n begins at byte n * 16. Drawing goes through PagedFile and may have to wait for
 * pagesArrived, while textBetween and find read the PageCache directly and block. Both of these
 * treat dump text as rows of rowStride characters to turn positions into text indexes and back.
 */
#include "Quillmast/model/viewer/HexRows.h"

#include "Quillmast/model/viewer/HexDump.h"
#include "Quillmast/model/viewer/PageCache.h"
#include "Quillmast/model/viewer/PagedFile.h"

namespace {

// A full row with its line feed.
constexpr qsizetype rowStride = HexDump::rowWidth + 1;
// Rows a search formats at a time: 1 MiB of the file.
constexpr qint64 searchRows = 65536;

}  // namespace

HexRows::HexRows(std::shared_ptr<PagedFile> file, QObject* parent)
    : ViewerRows(parent)
    , m_file(std::move(file))
{
    connect(m_file.get(), &PagedFile::pagesArrived, this, &ViewerRows::changed);
}

qint64 HexRows::anchorEnd() const
{
    return HexDump::rowCount(m_file->size());
}

std::optional<QList<ViewerRow>> HexRows::rows(qint64 anchor, int count)
{
    anchor = std::max<qint64>(0, anchor);
    const qint64 first = anchor * HexDump::bytesPerRow;
    const std::optional<QByteArray> bytes = m_file->bytes(first, qint64(count) * HexDump::bytesPerRow);
    // None means pages are still being read; their arrival emits changed, and the view can ask
    // again.
    if (!bytes)
        return std::nullopt;
    QList<ViewerRow> result;
    for (qsizetype at = 0; at < bytes->size(); at += HexDump::bytesPerRow) {
        const QByteArrayView chunk = QByteArrayView(*bytes).sliced(
            at, std::min<qsizetype>(HexDump::bytesPerRow, bytes->size() - at));
        // The row's own number and offset come from its place in the chunk: with anchor 10, at 32
        // gives row 12 at byte 192.
        result.append({anchor + at / HexDump::bytesPerRow, HexDump::row(first + at, chunk), {}});
    }
    return result;
}

QString HexRows::textBetween(ViewerPosition from, ViewerPosition to) const
{
    const ViewerPosition start = std::min(from, to);
    const ViewerPosition end = std::max(from, to);
    const qint64 offset = start.anchor * HexDump::bytesPerRow;
    const QByteArray bytes
        = m_file->cache()->read(offset, (end.anchor - start.anchor + 1) * HexDump::bytesPerRow);
    QString text = HexDump::dump(bytes, offset);
    // Index of the end position in the dump, line feeds included. From row 2, column 10 to row 3,
    // column 5, last is 79 + 5 = 84 and 74 characters are taken. The clamp below covers an end
    // past the dumped text.
    const qsizetype last = (end.anchor - start.anchor) * rowStride + end.column;
    return text.mid(start.column, std::max<qsizetype>(0, std::min(last, text.size()) - start.column));
}

std::optional<ViewerHit> HexRows::find(const QString& needle, const std::atomic_bool& cancelled) const
{
    if (needle.isEmpty())
        return std::nullopt;
    PageCache& cache = *m_file->cache();
    // Rows of the piece before that a hit may begin in.
    const qint64 overlap = needle.size() / rowStride + 1;
    for (qint64 row = 0; row < anchorEnd() && !cancelled; row += searchRows) {
        // Pieces overlap so that a hit running over a piece's edge is found whole. A needle of 10
        // characters gives an overlap of 1, so the second piece starts at row 65535 instead of
        // 65536.
        const qint64 first = std::max<qint64>(0, row - overlap);
        const qint64 offset = first * HexDump::bytesPerRow;
        const QByteArray bytes = cache.readThrough(offset, (row + searchRows - first) * HexDump::bytesPerRow);
        if (bytes.isEmpty())
            break;
        const qsizetype at = HexDump::dump(bytes, offset).indexOf(needle, 0, Qt::CaseInsensitive);
        // Index 160 in the dump is row first + 2, column 2, as 160 = 2 * 79 + 2.
        if (at >= 0)
            return ViewerHit{{first + at / rowStride, at % rowStride}, needle.size()};
    }
    return std::nullopt;
}
