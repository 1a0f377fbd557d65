#pragma once

#include "TessalCore/archive/ArchiveTools.h"
#include "TessalCore/core/FileItem.h"

#include <QList>
#include <QString>

#include <optional>

// The ZIP archive Compress writes on the local disk: the items side by side
// at its top level under their own names, a folder with everything below
// it, links stored as links. zip runs in the items' folder with "./" + each
// name after "--", so no name acts as an option. Items of several folders
// (a flat view) are copied whole into a private staging folder first. The
// archive is written under a hidden name and takes its own only when zip
// succeeded, never over an item that stands there. Blocking: I/O pool only.
class ZipOfItems
{
public:
    // "Compression failed with exit code N" when zip fails; throws
    // TessalError for what fails around it (the staging copy, two items of
    // one name, the final rename), naming the path.
    static std::optional<QString> write(const QList<FileItem>& items, const QString& archive,
                                        const ArchiveTools& tools = ArchiveTools::system());

private:
    static std::optional<QString> zipNames(const QString& folder, const QStringList& names,
                                           const QString& archive, const ArchiveTools& tools);
};
