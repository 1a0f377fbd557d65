#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/archive/ZIPEntry.h"

#include <QHash>
#include <QString>

// Reads a ZIP archive's member list with zipinfo and tests with unzip
// whether it is encrypted: the two runs a ZIP archive's provider makes when
// it connects. Each call runs its tool once, in its own session with
// standard input /dev/null, so an encrypted archive can never make unzip
// wait for a password on a terminal. Progress lines beginning
// "[ZIPProvider] " go to the logging category "qm.archive.zip".
class ZIPListing
{
public:
    explicit ZIPListing(ArchiveTools tools = ArchiveTools::system());

    // Every member of the archive by name (ZipInfoListing). Throws
    // TessalError::connectionFailed: "Failed to read ZIP: " and zipinfo's
    // error text ("Unknown error" when it has none that reads as UTF-8)
    // when zipinfo fails or cannot start; operationCancelled when the
    // bound transfer token is cancelled. Blocking.
    QHash<QString, ZIPEntry> parseArchive(const QString& archivePath) const;
    // Whether "unzip -t -q" answers with a status that means encrypted
    // members (1, 5 or 82). The password is never passed; a tool that cannot
    // start answers false. Blocking.
    bool checkEncryption(const QString& archivePath) const;

private:
    ArchiveTools m_tools;
};
