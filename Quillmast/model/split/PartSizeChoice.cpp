/*
 * Turns the split dialog's preset or typed number into a byte count and then judges it against the
 * file. partSize reports unusable input as 0 or a negative count rather than as an error, and
 * check refuses whatever is below 1, so a result has to pass check before it is used for a split.
 */
#include "Quillmast/model/split/PartSizeChoice.h"

#include <limits>

namespace {

constexpr qint64 megabyte = 1048576;

QStringView trimmedOfBlanks(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

qint64 customMegabytes(const QString& text)
{
    QStringView digits = trimmedOfBlanks(text);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    // Blank text and a lone sign end here.
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        // Beyond any file's size either way; kept from overflowing.
        if (value > std::numeric_limits<qint64>::max() / megabyte / 10)
            return std::numeric_limits<qint64>::max() / megabyte;
        value = value * 10 + (c.unicode() - u'0');
    }
    // "-5" keeps its sign, so it becomes a negative byte count that check refuses.
    return negative ? -value : value;
}

}  // namespace

const QList<PartSizeChoice::Preset>& PartSizeChoice::presets()
{
    static const QList<Preset> list{
        {QStringLiteral("10 MB"), 10 * megabyte},        {QStringLiteral("100 MB"), 100 * megabyte},
        {QStringLiteral("700 MB (CD)"), 700 * megabyte}, {QStringLiteral("1 GB"), 1024 * megabyte},
        {QStringLiteral("4.7 GB (DVD)"), 4700000000},    {QStringLiteral("Custom…"), -1},
    };
    return list;
}

qint64 PartSizeChoice::partSize(int presetIndex, const QString& customText)
{
    if (presetIndex < 0 || presetIndex >= presets().size())
        return 0;
    const qint64 bytes = presets().at(presetIndex).bytes;
    // The -1 of "Custom…" selects the typed number: "25" gives 25 * 1048576 = 26214400 bytes.
    return bytes >= 0 ? bytes : customMegabytes(customText) * megabyte;
}

std::variant<qint64, QString> PartSizeChoice::check(qint64 partSize, qint64 fileSize)
{
    if (partSize < 1)
        return QStringLiteral("Enter a valid part size.");
    // A part exactly as large as the file is refused too, and an empty file is refused at every
    // size.
    if (partSize >= fileSize)
        return QStringLiteral(
            "The part size is larger than the file — it would produce a single part. Choose a smaller size.");
    return partSize;
}
