/*
 * Writes an entry's id and quoted title, leaving out its other fields.
 */
#include "Quillmast/model/palette/QuickOpenItem.h"

#include <ostream>

void PrintTo(const QuickOpenItem& item, std::ostream* os)
{
    *os << "QuickOpenItem{" << item.id.toStdString() << ", \"" << item.title.toStdString() << "\"}";
}
