/*
 * Serves rows from a text that build has decoded, coloured and split beforehand. The finished
 * Content is shared as const, so a worker can search or copy while the GUI thread draws. Lines are
 * found through lineStarts, which is sorted and begins with 0; runs and search hits are offsets
 * into the whole text and are turned into columns by subtracting a line's start.
 */
#include "Quillmast/model/viewer/WholeTextRows.h"

#include "Quillmast/model/viewer/SyntaxColouring.h"
#include "Quillmast/model/viewer/ViewerEncodings.h"

#include <algorithm>

std::optional<std::shared_ptr<const WholeTextRows::Content>>
WholeTextRows::build(QByteArrayView bytes, int encoding, const QString& fileName)
{
    std::optional<QString> text = ViewerEncodings::decode(encoding, bytes);
    if (!text)
        return std::nullopt;
    auto content = std::make_shared<Content>();
    content->text = std::move(*text);
    content->runs = SyntaxColouring::colour(content->text, fileName);
    // The first line starts at 0 even in an empty text, which so has one empty row. "a\nb\n" first
    // gives 0, 2 and 4; the 4 equals the size and is dropped below, leaving two lines.
    content->lineStarts.append(0);
    for (qsizetype at = content->text.indexOf(QLatin1Char('\n')); at >= 0;
         at = content->text.indexOf(QLatin1Char('\n'), at + 1))
        content->lineStarts.append(at + 1);
    // A last line feed ends the last line rather than opening an empty one.
    if (content->lineStarts.size() > 1 && content->lineStarts.last() == content->text.size())
        content->lineStarts.removeLast();
    return content;
}

WholeTextRows::WholeTextRows(std::shared_ptr<const Content> content, QObject* parent)
    : ViewerRows(parent)
    , m_content(std::move(content))
{
}

qsizetype WholeTextRows::lineStart(qint64 line) const
{
    return m_content->lineStarts[line];
}

qsizetype WholeTextRows::lineEnd(qint64 line) const
{
    const QString& text = m_content->text;
    qsizetype end
        = line + 1 < m_content->lineStarts.size() ? m_content->lineStarts[line + 1] - 1 : text.size();
    // The last line keeps the text's last line feed, when it has one.
    if (end > lineStart(line) && text[end - 1] == QLatin1Char('\n'))
        --end;
    if (end > lineStart(line) && text[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

std::optional<QList<ViewerRow>> WholeTextRows::rows(qint64 anchor, int count)
{
    QList<ViewerRow> result;
    const ColourRuns& runs = m_content->runs;
    for (qint64 line = std::max<qint64>(0, anchor); line < anchorEnd() && result.size() < count; ++line) {
        const qsizetype start = lineStart(line);
        const qsizetype end = lineEnd(line);
        ViewerRow row{line, m_content->text.mid(start, end - start), {}};
        // Finds the first run that ends after the line's start, which works only while runs are
        // sorted and apart.
        auto run = std::lower_bound(runs.begin(), runs.end(), start, [](const ColourRun& r, qsizetype at) {
            return r.start + r.length <= at;
        });
        for (; run != runs.end() && run->start < end; ++run) {
            // A run may span lines, as a block comment does, so it is clipped to this one: units 2
            // to 8 on a line from 5 to 10 become start 0, length 3.
            const qsizetype from = std::max(run->start, start);
            const qsizetype to = std::min(run->start + run->length, end);
            row.runs.append({from - start, to - from, run->color});
        }
        result.append(std::move(row));
    }
    return result;
}

qsizetype WholeTextRows::offsetOf(ViewerPosition position) const
{
    // Needs at least one line, since the clamp's upper bound would otherwise be -1; textBetween
    // checks that first. A column past the line's end is held at that end.
    const qint64 line = std::clamp<qint64>(position.anchor, 0, anchorEnd() - 1);
    return std::min(lineStart(line) + position.column, lineEnd(line));
}

QString WholeTextRows::textBetween(ViewerPosition from, ViewerPosition to) const
{
    if (anchorEnd() == 0)
        return {};
    // Ordering the two positions lets a selection made backwards give the same text.
    const qsizetype start = offsetOf(std::min(from, to));
    const qsizetype end = offsetOf(std::max(from, to));
    return m_content->text.mid(start, end - start);
}

std::optional<ViewerHit> WholeTextRows::find(const QString& needle, const std::atomic_bool& cancelled) const
{
    if (needle.isEmpty() || cancelled)
        return std::nullopt;
    const qsizetype at = m_content->text.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const auto& starts = m_content->lineStarts;
    const qint64 line = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    return ViewerHit{{line, at - starts[line]}, needle.size()};
}
