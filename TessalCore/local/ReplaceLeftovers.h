#pragma once

#include "TessalCore/local/FileDescriptor.h"

#include <QString>

struct LocalCopyEnvironment;

// The folder a copy or move writes into, held for the length of the
// operation, with what interrupted replaces left there tidied first.
//
// Every copy and move holds its destination folder with a shared flock, so
// the siblings of a live replace (in this process or another) are never
// taken for leftovers: only a holder that gets the folder exclusively tidies
// it, and a killed process drops its hold. The first copy or move into a
// folder in each run of the process tidies it; later ones only hold it, so a
// huge folder is not listed again for every item copied into it.
//
// The rule, by sibling tag:
// - "replace": removed. Before an exchange it is an unfinished or unused
//   copy of a source that still exists; after one, the old item whose
//   replacement is complete.
// - "old": removed when an item holds its destination name (the
//   replacement is complete); kept and logged when the name is empty (the
//   replace was cut between two renames, and this is the only copy).
// - "moving": kept and logged. It is either a moved folder not yet
//   exchanged in (the only copy) or, for the moment after the exchange, the
//   old item; its name cannot tell which.
// Every removal and every kept item is logged under the operation's category.
class ReplaceLeftovers
{
public:
    // A folder that cannot be opened or locked is neither tidied nor held.
    ReplaceLeftovers(const QString& folder, const LocalCopyEnvironment& environment, const QString& category);

    // The shared hold alone, for a write into a folder that needs no tidying
    // (one the copy made itself); invalid when the folder cannot be opened.
    static FileDescriptor holdWithoutTidying(const QString& folder);

private:
    void tidy(const QString& folder, const LocalCopyEnvironment& environment, const QString& category) const;

    FileDescriptor m_folder;
};
