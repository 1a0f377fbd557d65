/*
 * Writes an event as readable text, such as renamed(/a -> /b).
 */
#include "TessalCore/core/FileSystemEvent.h"

#include <ostream>

void PrintTo(const FileSystemEvent& event, std::ostream* os)
{
    // Indexed by Kind, so the order must match the enum.
    static const char* const kinds[] = {"created", "modified", "deleted", "renamed", "attributesChanged"};
    *os << kinds[int(event.kind)] << '(' << event.from.toStdString();
    if (event.kind == FileSystemEvent::Kind::renamed)
        *os << " -> " << event.to.toStdString();
    *os << ')';
}
