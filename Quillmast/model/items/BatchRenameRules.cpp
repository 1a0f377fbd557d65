/*
 * Computes the names of a batch rename from text and options alone, without touching a file.
 * newName splits a name into base and extension, applies the chosen rule to the base and puts the
 * extension back. canRename then judges the finished list as a whole. The title tables at the top
 * serve both directions of the conversion between enum values and their text.
 */
#include "Quillmast/model/items/BatchRenameRules.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Start numbers beyond this are read as unreadable, so adding an item's
// index never overflows.
constexpr qint64 kLargestStart = qint64(1) << 62;
// A name is at most 255 bytes: wider padding names nothing.
constexpr qint64 kWidestDigits = 255;

// The order must match the enum: toRaw uses the enum value as an index into this list, so an entry
// out of place would give a mode another mode's title. caseTitles is bound to its enum in the same
// way.
const QList<QPair<BatchRenameMode, QString>>& modeTitles()
{
    static const QList<QPair<BatchRenameMode, QString>> titles{
        {BatchRenameMode::findReplace, QStringLiteral("Find & Replace")},
        {BatchRenameMode::addPrefixSuffix, QStringLiteral("Add Prefix/Suffix")},
        {BatchRenameMode::numbering, QStringLiteral("Sequential Numbering")},
        {BatchRenameMode::changeCase, QStringLiteral("Change Case")},
    };
    return titles;
}

const QList<QPair<CaseChangeMode, QString>>& caseTitles()
{
    static const QList<QPair<CaseChangeMode, QString>> titles{
        {CaseChangeMode::lowercase, QStringLiteral("lowercase")},
        {CaseChangeMode::uppercase, QStringLiteral("UPPERCASE")},
        {CaseChangeMode::titleCase, QStringLiteral("Title Case")},
        {CaseChangeMode::sentenceCase, QStringLiteral("Sentence case")},
    };
    return titles;
}

bool isWordBreak(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A surrogate is lone when its other half is not directly beside it. In high, high, low the first
// is lone and the other two form a pair.
bool isLoneSurrogate(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// Qt's case mappings turn a lone surrogate into U+FFFD; the path codec's
// escaped bytes are lone surrogates, so they are kept out of the mapping.
QString mappedCase(const QString& text, bool upper)
{
    QString result;
    qsizetype start = 0;
    // Runs one step past the end so that the last stretch is flushed too. Text between lone
    // surrogates is mapped as a whole stretch, which keeps valid pairs together and lets a mapping
    // change the length, as when "ß" becomes "SS".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLoneSurrogate(text, i))
            continue;
        const QString run = text.mid(start, i - start);
        result += upper ? run.toUpper() : run.toLower();
        if (i < text.size())
            result += text.at(i);
        start = i + 1;
    }
    return result;
}

// The first character (a whole surrogate pair) in upper case, the rest in lower.
QString capitalised(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Taking only half of a pair would turn it into a lone surrogate, which mappedCase leaves as
    // it is, and the letter would stay uncapitalised.
    const qsizetype head = text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate() ? 2 : 1;
    return mappedCase(text.left(head), true) + mappedCase(text.mid(head), false);
}

// Capitalises each stretch between word breaks and keeps the breaks themselves, so double spaces
// survive. A hyphen is no break: "my-file NAME" becomes "My-file Name".
QString titleCased(const QString& text)
{
    QString result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isWordBreak(text.at(i)))
            continue;
        result += capitalised(text.mid(start, i - start));
        if (i < text.size())
            result += text.at(i);
        start = i + 1;
    }
    return result;
}

QString changedCase(const QString& base, CaseChangeMode mode)
{
    switch (mode) {
    case CaseChangeMode::lowercase: return mappedCase(base, false);
    case CaseChangeMode::uppercase: return mappedCase(base, true);
    case CaseChangeMode::titleCase: return titleCased(base);
    case CaseChangeMode::sentenceCase: return capitalised(base);
    }
    return base;
}

QString numberText(qint64 number, qint64 digits)
{
    // Three digits give "%03lld", so 7 becomes "007"; a longer number is never cut, and a minus
    // sign counts towards the width. A negative count turns into the left-align flag, which pads
    // with spaces on the right instead of zeros.
    const QByteArray format = "%0" + QByteArray::number(digits) + "lld";
    // The caller clamps the width to 255 either way and a 64-bit number takes at most 20
    // characters, so the text and its terminator fit.
    char buffer[kWidestDigits + 32];
    std::snprintf(buffer, sizeof buffer, format.constData(), static_cast<long long>(number));
    return QString::fromLatin1(buffer);
}

QString numbered(const QString& base, int index, const BatchRenameOptions& options)
{
    // Unreadable and out-of-range starts both fall back to 1. Within the limit, adding an int
    // index cannot overflow 64 bits.
    qint64 start = BatchRenameRules::readNumber(options.startText, 1);
    if (start > kLargestStart || start < -kLargestStart)
        start = 1;
    const qint64 digits
        = std::clamp(BatchRenameRules::readNumber(options.digitsText, 2), -kWidestDigits, kWidestDigits);
    // Start "8", digits "3" and index 2 give 10, written "010"; placed before the name "photo"
    // that makes "010_photo".
    const QString number = numberText(start + index, digits);
    switch (options.position) {
    case NumberPosition::beforeName: return number + u'_' + base;
    case NumberPosition::afterName: return base + u'_' + number;
    case NumberPosition::replaceName: return number;
    }
    return base;
}

}  // namespace

QString toRaw(BatchRenameMode mode)
{
    return modeTitles().at(int(mode)).second;
}

std::optional<BatchRenameMode> batchRenameModeFromRaw(const QString& raw)
{
    // Matches the whole title exactly, case included; other text gives no mode.
    for (const auto& [mode, title] : modeTitles()) {
        if (title == raw)
            return mode;
    }
    return std::nullopt;
}

QList<BatchRenameMode> allBatchRenameModes()
{
    QList<BatchRenameMode> modes;
    for (const auto& entry : modeTitles())
        modes.append(entry.first);
    return modes;
}

QString toRaw(CaseChangeMode mode)
{
    return caseTitles().at(int(mode)).second;
}

std::optional<CaseChangeMode> caseChangeModeFromRaw(const QString& raw)
{
    for (const auto& [mode, title] : caseTitles()) {
        if (title == raw)
            return mode;
    }
    return std::nullopt;
}

QList<CaseChangeMode> allCaseChangeModes()
{
    QList<CaseChangeMode> modes;
    for (const auto& entry : caseTitles())
        modes.append(entry.first);
    return modes;
}

NameParts NameParts::of(const QString& name)
{
    // A dot in first place, in last place or missing (-1) leaves the whole name as the base:
    // ".profile" and "notes." have no extension. "a.tar.gz" splits into "a.tar" and "gz".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

QString BatchRenameRules::newName(const QString& name, int index, const BatchRenameOptions& options)
{
    // The rules see only the base, so searching for "txt" never alters the extension of "txt.txt",
    // and a number that replaces the name of "photo.jpg" gives "01.jpg" with the default options.
    const NameParts parts = NameParts::of(name);
    QString base;
    switch (options.mode) {
    case BatchRenameMode::findReplace:
        if (options.find.isEmpty())
            return name;
        base = QString(parts.base).replace(options.find, options.replacement, Qt::CaseSensitive);
        break;
    case BatchRenameMode::addPrefixSuffix: base = options.prefix + parts.base + options.suffix; break;
    case BatchRenameMode::numbering: base = numbered(parts.base, index, options); break;
    case BatchRenameMode::changeCase: base = changedCase(parts.base, options.caseMode); break;
    }
    return parts.ext.isEmpty() ? base : base + u'.' + parts.ext;
}

qint64 BatchRenameRules::readNumber(const QString& text, qint64 fallback)
{
    // Tested first because toLongLong by itself also accepts spaces around the digits.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(text).hasMatch())
        return fallback;
    // Digits alone do not ensure a usable value: a number too large for 64 bits clears ok and
    // gives the fallback.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : fallback;
}

bool BatchRenameRules::canRename(const QList<QString>& originals, const QList<QString>& renamed)
{
    // Two equal new names shrink the set: a, b, b leaves two entries for three names. The
    // comparison is case-sensitive.
    const QSet<QString> distinct(renamed.begin(), renamed.end());
    if (distinct.size() != renamed.size())
        return false;
    // The lists are paired by position. An empty batch, or one in which each name stays the same,
    // ends in false.
    for (qsizetype i = 0; i < renamed.size() && i < originals.size(); ++i) {
        if (renamed.at(i) != originals.at(i))
            return true;
    }
    return false;
}
