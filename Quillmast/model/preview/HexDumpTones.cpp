/*
 * Makes a hex dump's text with rows of equal width, and finds in such text the stretches to
 * colour. The spans are worked out from the text alone, by fixed columns and the bars, with
 * positions counted from the start of the dump.
 */
#include "Quillmast/model/preview/HexDumpTones.h"

#include "Quillmast/model/viewer/HexDump.h"

QList<HexDumpTones::Span> HexDumpTones::spans(const QString& dump)
{
    QList<Span> spans;
    qsizetype lineStart = 0;
    for (const QStringView line : QStringView(dump).split(QLatin1Char('\n'))) {
        if (line.size() > 7)
            spans.append({lineStart, 8, Tone::offset});
        const qsizetype firstBar = line.indexOf(QLatin1Char('|'));
        const qsizetype lastBar = line.lastIndexOf(QLatin1Char('|'));
        if (firstBar >= 0 && lastBar > firstBar)
            spans.append({lineStart + firstBar, lastBar - firstBar + 1, Tone::characters});
        if (line.size() >= 11) {
            // The hex columns start at 10 and stop at the first bar, so a "00 " among the
            // characters is not dimmed.
            const qsizetype end = firstBar >= 10 ? firstBar : line.size();
            const QStringView hex = line.mid(10, end - 10);
            for (qsizetype at = hex.indexOf(u"00 "); at >= 0; at = hex.indexOf(u"00 ", at + 3))
                spans.append({lineStart + 10 + at, 3, Tone::zero});
        }
        // One more for the line break that split() took out.
        lineStart += line.size() + 1;
    }
    return spans;
}

QString HexDumpTones::dump(QByteArrayView bytes)
{
    QString text;
    text.reserve(HexDump::rowCount(bytes.size()) * (HexDump::rowWidth + 1));
    for (qsizetype at = 0; at < bytes.size(); at += HexDump::bytesPerRow) {
        QString row = HexDump::row(
            at, bytes.sliced(at, std::min<qsizetype>(HexDump::bytesPerRow, bytes.size() - at)));
        // Padding goes before the closing bar: a row 8 characters short gets 8 spaces there, a
        // full row none.
        row.insert(row.size() - 1, QString(HexDump::rowWidth - row.size(), QLatin1Char(' ')));
        text += row;
        text += QLatin1Char('\n');
    }
    return text;
}
