/*
 * Picks one-letter keys for an alert's buttons and check box. The titles pass in order through a
 * set of letters already taken, so an earlier title limits the choice of a later one. The result
 * goes back by position, which ties the order of titles to the order of buttons.
 */
#include "Quillmast/model/alerts/AlertLetterKeys.h"

#include "Quillmast/model/alerts/Alert.h"

namespace {

// Any non-letter ends a word, so "don't" gives "don" and "t".
QStringList wordsOf(const QString& lowered)
{
    QStringList words;
    QString word;
    for (const QChar c : lowered) {
        if (c.isLetter()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Tries word initials, then all letters in reading order, skipped words included. With "o" taken
// by "Overwrite", "Overwrite if Newer" offers "o" and "n" first and gets "n".
std::optional<QChar> letterFor(const QString& title, QSet<QChar>& used)
{
    const QString lowered = title.toLower();
    QList<QChar> candidates;
    for (const QString& word : wordsOf(lowered)) {
        if (!AlertLetterKeys::skippedWords().contains(word))
            candidates.append(word.at(0));
    }
    for (const QChar c : lowered) {
        if (c.isLetter())
            candidates.append(c);
    }
    for (const QChar c : candidates) {
        // Letters outside ASCII are passed over; a title with no free letter gets none.
        if (c.unicode() < 0x80 && !used.contains(c)) {
            used.insert(c);
            return c;
        }
    }
    return std::nullopt;
}

}  // namespace

const QSet<QString>& AlertLetterKeys::skippedWords()
{
    static const QSet<QString> words{QStringLiteral("if"),  QStringLiteral("to"),   QStringLiteral("the"),
                                     QStringLiteral("a"),   QStringLiteral("an"),   QStringLiteral("of"),
                                     QStringLiteral("and"), QStringLiteral("for"),  QStringLiteral("in"),
                                     QStringLiteral("on"),  QStringLiteral("with"), QStringLiteral("as")};
    return words;
}

QList<std::optional<QChar>> AlertLetterKeys::assignLetters(const QStringList& titles)
{
    QSet<QChar> used;
    QList<std::optional<QChar>> letters;
    for (const QString& title : titles)
        letters.append(letterFor(title, used));
    return letters;
}

void AlertLetterKeys::attach(Alert& alert)
{
    QStringList titles = alert.buttonTitles();
    if (alert.checkBox)
        titles.append(alert.checkBox->title);
    const bool typing = alert.textField.has_value();
    // The sized list holds empty optionals, so the loop below also clears letters set earlier.
    const QList<std::optional<QChar>> letters
        = typing ? QList<std::optional<QChar>>(titles.size()) : assignLetters(titles);
    for (qsizetype i = 0; i < alert.buttons.size(); ++i)
        alert.buttons[i].letter = letters.at(i);
    // The check box title was appended last, so its letter is the last one.
    if (alert.checkBox)
        alert.checkBox->letter = letters.last();
}
