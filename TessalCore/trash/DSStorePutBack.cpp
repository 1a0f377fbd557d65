/*
 * Writes a record as readable text, with "-" for a field that is not set.
 */
#include "TessalCore/trash/DSStorePutBack.h"

#include <ostream>

void PrintTo(const DSStorePutBack& record, std::ostream* os)
{
    *os << "{parent " << (record.parent ? record.parent->toStdString() : "-") << ", name "
        << (record.name ? record.name->toStdString() : "-") << "}";
}
