/*
 * Shows, copies and searches a large text without an index of its lines, using byte offsets as
 * anchors. rowStart finds a row by looking back for a newline, and rows cuts forward from there by
 * the same limit of maxRowBytes. Drawing passes a fetch that may answer none while pages load,
 * whereas textBetween and find block on the cache. Columns count decoded characters, so going
 * between a column and a byte offset means decoding or encoding the row's beginning.
 */
#include "Quillmast/model/viewer/PagedTextRows.h"

#include "Quillmast/model/viewer/PageCache.h"
#include "Quillmast/model/viewer/PagedFile.h"
#include "Quillmast/model/viewer/ViewerEncodings.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Bytes a search decodes at a time.
constexpr qint64 searchPiece = 4 * 1024 * 1024;

}  // namespace

PagedTextRows::PagedTextRows(std::shared_ptr<PagedFile> file, int encoding, const QString& fileName,
                             QByteArrayView head, QObject* parent)
    : ViewerRows(parent)
    , m_file(std::move(file))
    , m_unit(ViewerEncodings::unitSize(encoding))
    , m_codec(ViewerEncodings::codecName(encoding, head))
    , m_rules(SyntaxColouring::ruleSetFor(fileName))
{
    connect(m_file.get(), &PagedFile::pagesArrived, this, &ViewerRows::changed);
}

qint64 PagedTextRows::anchorEnd() const
{
    return m_file->size();
}

bool PagedTextRows::isNewline(const QByteArray& bytes, qsizetype at) const
{
    if (m_unit == 1)
        return bytes[at] == '\n';
    // Half a unit at the end of the bytes is no newline, and reading its second byte would run
    // past the array.
    if (at + 1 >= bytes.size())
        return false;
    const bool bigEndian = m_codec == "UTF-16BE";
    return bigEndian ? bytes[at] == 0 && bytes[at + 1] == '\n' : bytes[at] == '\n' && bytes[at + 1] == 0;
}

qsizetype PagedTextRows::lineEnd(const QByteArray& bytes, qsizetype from) const
{
    // Steps by whole units, so in UTF-16 the second byte of one character and the first of the
    // next are not taken for a newline. from must lie on a unit boundary.
    for (qsizetype at = from; at + m_unit <= bytes.size(); at += m_unit) {
        if (isNewline(bytes, at))
            return at + m_unit;
    }
    return -1;
}

std::optional<qint64> PagedTextRows::rowStart(qint64 offset, const Fetch& fetch) const
{
    offset = std::clamp<qint64>(offset, 0, std::max<qint64>(0, anchorEnd() - 1));
    // An offset inside a two-byte unit moves back to its first byte.
    offset -= offset % m_unit;
    const qint64 from = std::max<qint64>(0, offset - lineLookBack);
    const std::optional<QByteArray> before = fetch(from, offset - from);
    if (!before)
        return std::nullopt;
    qint64 lineStart = from;
    // Only bytes before offset are searched, so an offset on a newline belongs to the line which
    // that newline ends.
    for (qsizetype at = before->size() - m_unit; at >= 0; at -= m_unit) {
        if (isNewline(*before, at)) {
            lineStart = from + at + m_unit;
            break;
        }
    }
    // Rounds down to a whole row within the line: with the line at 1000 and offset 10000, 9000 /
    // 4096 is 2 and the row starts at 9192.
    return lineStart + (offset - lineStart) / maxRowBytes * maxRowBytes;
}

QString PagedTextRows::decodeRow(QByteArrayView bytes) const
{
    // Stateless, so nothing carries over from one row to the next and rows can be decoded in
    // whatever order they are drawn.
    QStringDecoder decoder(m_codec.constData(), QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

std::optional<QList<ViewerRow>> PagedTextRows::rows(qint64 anchor, int count)
{
    const Fetch cached = [this](qint64 offset, qint64 length) { return m_file->bytes(offset, length); };
    const std::optional<qint64> start = rowStart(anchor, cached);
    if (!start)
        return std::nullopt;
    // A row takes at most maxRowBytes, so this is enough for count rows, and short lines leave
    // bytes over.
    const std::optional<QByteArray> bytes = m_file->bytes(*start, qint64(count) * maxRowBytes);
    if (!bytes)
        return std::nullopt;
    QList<ViewerRow> result;
    for (qsizetype at = 0; at < bytes->size() && result.size() < count;) {
        const QByteArray piece = bytes->mid(at, maxRowBytes);
        const qsizetype end = lineEnd(piece, 0);
        // Leaves out the newline, and below a carriage return before it: "ab\r\n" has end 4, shown
        // 3 and then 2. The row still advances by all 4 bytes.
        qsizetype shown = end < 0 ? piece.size() : end - m_unit;
        if (m_unit == 1 && shown > 0 && piece[shown - 1] == '\r')
            --shown;
        ViewerRow row{*start + at, decodeRow(QByteArrayView(piece).first(shown)), {}};
        row.runs = SyntaxColouring::colour(row.text, m_rules);
        result.append(std::move(row));
        // A piece without a newline is a full cut of a long line or the end of the file, and the
        // next row starts right after it.
        at += end < 0 ? piece.size() : end;
    }
    return result;
}

std::optional<qint64> PagedTextRows::rowBefore(qint64 anchor)
{
    if (anchor <= 0)
        return 0;
    // The byte before a row's start is the previous line's newline or the last byte of the
    // previous cut, so its row is the one before.
    return rowStart(anchor - 1,
                    [this](qint64 offset, qint64 length) { return m_file->bytes(offset, length); });
}

PagedTextRows::Fetch PagedTextRows::blockingFetch() const
{
    std::shared_ptr<PageCache> cache = m_file->cache();
    // Always holds a value, which lets find dereference rowStart's result. The lambda shares
    // ownership of the cache.
    return [cache](qint64 offset, qint64 length) { return std::optional(cache->read(offset, length)); };
}

QString PagedTextRows::textBetween(ViewerPosition from, ViewerPosition to) const
{
    const ViewerPosition start = std::min(from, to);
    const ViewerPosition end = std::max(from, to);
    PageCache& cache = *m_file->cache();
    const QString first = decodeRow(cache.read(start.anchor, maxRowBytes));
    // The end row's text up to its column, measured in the row's own bytes.
    const QByteArray endRow = cache.read(end.anchor, maxRowBytes);
    const qsizetype endLine = lineEnd(endRow, 0);
    // Cut at the line's end so that a column past it cannot reach into the next line.
    const QString last = decodeRow(QByteArrayView(endRow).first(endLine < 0 ? endRow.size() : endLine));
    if (start.anchor == end.anchor)
        return first.mid(start.column, end.column - start.column);
    QStringEncoder encoder(m_codec.constData());
    // Columns become bytes by encoding the text before them: in UTF-8, column 1 after "é" is byte
    // 2.
    const qint64 startByte = start.anchor + QByteArray(encoder(first.left(start.column))).size();
    const qint64 endByte = end.anchor + QByteArray(encoder(last.left(end.column))).size();
    QString text = decodeRow(cache.read(startByte, endByte - startByte));
    text.remove(QLatin1Char('\r'));
    return text;
}

std::optional<ViewerHit> PagedTextRows::find(const QString& needle, const std::atomic_bool& cancelled) const
{
    if (needle.isEmpty())
        return std::nullopt;
    PageCache& cache = *m_file->cache();
    // A hit may begin this many bytes before a piece: four bytes a character
    // at most, in every encoding offered.
    const qint64 overlap = qint64(needle.size()) * 4;
    for (qint64 offset = 0; offset < anchorEnd() && !cancelled; offset += searchPiece) {
        // Begins early enough to hold a hit that crosses the edge between pieces: a needle of 10
        // characters gives 40 bytes. The next line aligns this to a unit, or UTF-16 would decode
        // shifted by a byte.
        qint64 from = std::max<qint64>(0, offset - overlap);
        from -= from % m_unit;
        const QString text = decodeRow(cache.readThrough(from, offset + searchPiece - from));
        const qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QStringEncoder encoder(m_codec.constData());
        // The hit is a character index in the decoded piece; encoding what precedes it gives the
        // byte, from which the row and then the column follow.
        const qint64 hitByte = from + QByteArray(encoder(QStringView(text).first(at))).size();
        const qint64 row = *rowStart(hitByte, blockingFetch());
        const qsizetype column = decodeRow(cache.read(row, hitByte - row)).size();
        return ViewerHit{{row, column}, needle.size()};
    }
    return std::nullopt;
}

// Cancelling ends the loop and also returns true, so the result means something only while
// cancelled is unset.
bool PagedTextRows::decodesWhole(PageCache& cache, int encoding, const std::atomic_bool& cancelled)
{
    const QByteArray head = cache.read(0, 2);
    // Unlike decodeRow, this decoder keeps its state between calls, so a character split between
    // two pieces still decodes.
    QStringDecoder decoder(ViewerEncodings::codecName(encoding, head).constData());
    for (qint64 offset = 0; offset < cache.size() && !cancelled; offset += searchPiece) {
        const QByteArray bytes = cache.readThrough(offset, searchPiece);
        if (ViewerEncodings::isAscii(encoding)) {
            if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) > 0x7F; }))
                return false;
            continue;
        }
        // The decoder decodes when its result is taken.
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return false;
    }
    return true;
}
