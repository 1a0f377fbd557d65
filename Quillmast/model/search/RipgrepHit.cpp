#include "Quillmast/model/search/RipgrepHit.h"

#include "Quillmast/model/search/LineBreaks.h"
#include "TessalCore/core/PathCodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr int kHitContextCharacters = 80;

// rg prints the bytes of the file: text that is not UTF-8 reads as ISO Latin 1,
// as the deep source reads such files.
QString decodedText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The text up to its first line break, as a line of the output ends there.
QString firstLine(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i]))
            return text.first(i);
    }
    return text;
}

// The first count user-perceived characters.
QString firstCharacters(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype at = 0;
    for (int i = 0; i < count && at != -1; ++i)
        at = finder.toNextBoundary();
    return at == -1 ? text : text.first(at);
}

}  // namespace

std::optional<RipgrepHit> RipgrepHit::parse(QByteArrayView path, QByteArrayView rest)
{
    const QString line = PathCodec::decode(path) + QLatin1Char(':') + firstLine(decodedText(rest));
    const QStringList fields = line.split(QLatin1Char(':'));
    if (fields.size() < 3)
        return std::nullopt;
    RipgrepHit hit;
    hit.path = fields[0];
    bool isNumber = false;
    const qint64 number = fields[1].toLongLong(&isNumber);
    if (isNumber)
        hit.line = number;
    // A path cut at its ":" leaves its rest, line breaks and all, in the text.
    const QString text = firstLine(fields.mid(2).join(QLatin1Char(':'))).trimmed();
    if (!text.isEmpty())
        hit.context = firstCharacters(text, kHitContextCharacters);
    return hit;
}
