#pragma once

#include <QString>

// The text without the spaces and tabs around it. Line breaks stay: in a
// path or a name they belong to it.
QString trimmedBlanks(const QString& text);
