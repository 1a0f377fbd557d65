#pragma once

#include <QString>

#include <ostream>

// Lets failures print texts rather than their bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
