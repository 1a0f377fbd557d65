/*
 * Streams a command's raw name, such as go_parent, from the command table.
 */
#include "Quillmast/model/commands/CommandId.h"

#include "Quillmast/model/commands/CommandTable.h"

#include <ostream>

void PrintTo(CommandId command, std::ostream* os)
{
    *os << CommandTable::info(command).raw.toStdString();
}
