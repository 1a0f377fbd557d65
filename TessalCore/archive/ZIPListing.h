#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ZIPEntry.h"

#include <QHash>
#include <QString>

#include <vector>

// Reads a ZIP archive's member list and its encryption from the archive's
// own central directory (ZipCentralDirectory): no tool runs, so no name is
// ever read back out of a tool's text. Progress lines beginning
// "[ZIPProvider] " go to the logging category "qm.archive.zip".
class ZIPListing
{
public:
    // Runs no tool: tools is taken for the callers that pass it.
    explicit ZIPListing(ArchiveTools tools = ArchiveTools::system());

    // Every member of the archive by name; a later member of a name
    // replaces an earlier one. Throws TessalError::connectionFailed
    // "Failed to read ZIP: " and the reason when the file cannot be read or
    // is no whole ZIP archive. Blocking.
    QHash<QString, ZIPEntry> parseArchive(const QString& archivePath) const;
    // The members in the central directory's order, repeats included;
    // throws as parseArchive.
    std::vector<ZIPEntry> members(const QString& archivePath) const;
    // Whether any member is marked encrypted. An archive that cannot be
    // read answers false. Blocking.
    bool checkEncryption(const QString& archivePath) const;
};
