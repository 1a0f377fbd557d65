/*
 * Turns typed wildcard text into case-insensitive regular expressions and tests names against
 * them. The constructor splits the text, widens plain pieces into "contains" patterns and compiles
 * each through wildcardRegex; matches then accepts a name as soon as one expression does. Patterns
 * and names are both brought to composed form (NFC), so that an accented letter compares equal
 * however it was encoded.
 */
#include "Quillmast/model/pane/WildcardPattern.h"

#include "Quillmast/model/pane/PaneText.h"

namespace {

// The class between "[" and its "]", with the characters that would end or
// negate it early escaped.
QString characterClass(QString content)
{
    bool negated = false;
    // One leading mark is taken as the negation; a second is an ordinary member, so "!^a" becomes
    // "[^\^a]".
    if (content.startsWith(QLatin1Char('!')) || content.startsWith(QLatin1Char('^'))) {
        negated = true;
        content.remove(0, 1);
    }
    // Backslashes go first, or those added by the next two replacements would be doubled.
    content.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    content.replace(QLatin1String("["), QLatin1String("\\["));
    content.replace(QLatin1String("^"), QLatin1String("\\^"));
    return QLatin1Char('[') + (negated ? QStringLiteral("^") : QString()) + content + QLatin1Char(']');
}

bool hasWildcard(const QString& piece)
{
    return piece.contains(QLatin1Char('*')) || piece.contains(QLatin1Char('?'))
        || piece.contains(QLatin1Char('['));
}

}  // namespace

std::optional<QRegularExpression> wildcardRegex(const QString& pattern)
{
    const QString composed = pattern.normalized(QString::NormalizationForm_C);
    QString expression = QStringLiteral("^");
    qsizetype i = 0;
    while (i < composed.size()) {
        const QChar c = composed.at(i);
        if (c == QLatin1Char('*')) {
            expression += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = composed.indexOf(QLatin1Char(']'), i + 1);
            // For "[]" this emits just the escaped "[", and the next turn escapes the "]" as an
            // ordinary character.
            if (close < 0 || close == i + 1) {
                expression += QLatin1String("\\[");
            } else {
                expression += characterClass(composed.mid(i + 1, close - i - 1));
                // Moves to the "]", which the increment at the end of the loop then steps over.
                i = close;
            }
        } else {
            // A surrogate pair is escaped as one character.
            const qsizetype length = c.isHighSurrogate() && i + 1 < composed.size() ? 2 : 1;
            expression += QRegularExpression::escape(composed.mid(i, length));
            i += length - 1;
        }
        ++i;
    }
    expression += QLatin1Char('$');
    // File names may contain line breaks, which "." would not match without the dot option.
    QRegularExpression regex(expression,
                             QRegularExpression::CaseInsensitiveOption
                                 | QRegularExpression::DotMatchesEverythingOption);
    if (!regex.isValid())
        return std::nullopt;
    return regex;
}

WildcardPattern::WildcardPattern(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    for (const QString& part : text.split(separators)) {
        QString piece = trimmedOfSpacesAndTabs(part);
        if (piece.isEmpty())
            continue;
        // "*.png; report" gives the pieces "*.png" and "*report*".
        if (!hasWildcard(piece))
            piece = QLatin1Char('*') + piece + QLatin1Char('*');
        // A piece that does not compile, such as "[z-a]" with its reversed range, is dropped while
        // the others still count.
        if (auto regex = wildcardRegex(piece))
            m_expressions.append(std::move(*regex));
    }
}

bool WildcardPattern::matches(const QString& name) const
{
    const QString composed = name.normalized(QString::NormalizationForm_C);
    for (const QRegularExpression& expression : m_expressions) {
        if (expression.match(composed).hasMatch())
            return true;
    }
    return false;
}
