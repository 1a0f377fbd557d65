#pragma once

#include <QString>

#include <functional>

// Moves what an extraction unpacked, the items at the top of the staging
// folder, into the destination folder. The caller chooses how names already
// taken there are met (asking the user, say); what the step leaves in the
// staging folder is removed with it.
using ArchivePlacement = std::function<void(const QString& stagingFolder, const QString& destination)>;

namespace ExtractionPlacement {

// Places each item with a rename that never replaces. A name already taken
// in the destination fails the whole placement with
// ArchiveError::extractionFailed naming the first such item, after the items
// placed before it went back: the destination is left as it was. Other
// failures throw PlatformException, also after going back.
void withoutReplacing(const QString& stagingFolder, const QString& destination);

// The top-level names in a staging folder, hidden ones included.
// Throws PlatformException naming the folder when it cannot be read.
QStringList topLevelNames(const QString& stagingFolder);

}  // namespace ExtractionPlacement
