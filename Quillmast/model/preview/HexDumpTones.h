#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// Where the preview's hex dump takes colours other than the text colour:
// the offset column, the character column between its bars, and dimmed
// zero bytes in the hex columns. Later spans draw over earlier ones.
class HexDumpTones
{
public:
    enum class Tone { offset, characters, zero };
    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
        Tone tone = Tone::offset;
        bool operator==(const Span&) const = default;
    };

    static QList<Span> spans(const QString& dump);
    // The viewer's dump with every line 78 characters long: a short last
    // line's character column is filled with spaces.
    static QString dump(QByteArrayView bytes);
};
