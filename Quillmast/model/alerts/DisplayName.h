#pragma once

#include <QString>

// How a name from outside (a file name, a server's name) appears in alert
// and log texts: the bytes that are not UTF-8 as U+FFFD, and control and
// direction-changing characters written out as "\x0A" or "\u202E", so a
// name can neither break a line, reorder the text around it nor pass for
// another. Texts are always shown as plain text, never as markup.
class DisplayName
{
public:
    static QString shown(const QString& name);
    // Between straight double quotes, as dialog texts name items.
    static QString quoted(const QString& name);
};
