#pragma once

#include <QString>
#include <QStringList>

// How the settings search compares texts: every query, index text and row
// text goes through fold(), so case, diacritics and character width never
// matter ("théme", "THEME" and full-width "ＴＨＥＭＥ" are one word).
class SettingsSearchText
{
public:
    // Compatibility decomposition, combining marks dropped, case folded.
    static QString fold(const QString& text);
    // The pieces between Unicode white space, in order, without empty ones.
    static QStringList words(const QString& text);
    // The folded words of a query.
    static QStringList foldedWords(const QString& query) { return words(fold(query)); }
    // Whether text holds every word as a substring.
    static bool containsAll(const QString& text, const QStringList& words);
};
