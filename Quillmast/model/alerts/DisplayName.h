#pragma once

#include <QString>

// The one visible form of a name from outside (a file name, a path, a
// server's name) in every view and text: each byte that is not UTF-8
// written as "\xFF", control, line-separating and direction-changing
// characters written out as "\x0A" or "\u202E", so a name can neither break
// a line, reorder the text around it nor pass for another. Operations keep
// the exact name; texts are always shown as plain text, never as markup.
class DisplayName
{
public:
    static QString shown(const QString& name);
    // Between straight double quotes, as dialog texts name items.
    static QString quoted(const QString& name);
    // The form of list rows, icon tiles and the info line: every line-break
    // character one blank (so "a\r\nb" keeps two), the rest as shown().
    static QString shownOnOneLine(const QString& name);
};
