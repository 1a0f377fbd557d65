/*
 * Reduces texts to a comparable form, splits queries into words and tests for them. containsAll()
 * compares exactly, so both sides must have been folded first.
 */
#include "Quillmast/model/settings/SettingsSearchText.h"

QString SettingsSearchText::fold(const QString& text)
{
    // Decomposing splits "é" into "e" and a combining accent, which the loop then drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
            && c.category() != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

QStringList SettingsSearchText::words(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            // Leading or repeated white space leaves word empty and adds nothing.
            if (!word.isEmpty())
                words.append(std::exchange(word, {}));
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

bool SettingsSearchText::containsAll(const QString& text, const QStringList& words)
{
    // An empty list, as from a blank query, matches every text.
    for (const QString& word : words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}
