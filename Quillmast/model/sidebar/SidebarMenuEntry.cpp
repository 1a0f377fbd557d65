/*
 * Makes separator entries and prints an entry as its title, or as "---" for a separator.
 */
#include "Quillmast/model/sidebar/SidebarMenuEntry.h"

#include <ostream>

SidebarMenuEntry SidebarMenuEntry::separator()
{
    SidebarMenuEntry entry;
    entry.isSeparator = true;
    return entry;
}

void PrintTo(const SidebarMenuEntry& entry, std::ostream* os)
{
    *os << (entry.isSeparator ? std::string("---") : entry.title.toStdString());
}
