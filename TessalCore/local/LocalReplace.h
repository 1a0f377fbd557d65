#pragma once

#include "TessalCore/local/LocalCopyEnvironment.h"
#include "TessalCore/platform/PlatformError.h"

#include <QString>

#include <optional>

// Puts a complete new item in the place of an existing destination without
// the destination name ever standing empty. A file over a file (or a link)
// is one rename over it. Where a folder takes part, the two are swapped in
// one step (renameat2 with RENAME_EXCHANGE), the old item is given its "old"
// sibling name and then removed. A file system that cannot exchange gets the
// older form, logged: the old item renamed aside, the new one renamed in,
// the old one removed.
class LocalReplace
{
public:
    // category is the diagnostic log's, "copy" or "move".
    LocalReplace(const LocalCopyEnvironment& environment, QString category);

    // Replaces destination by item, which lies on destination's volume and,
    // when either is a folder, in destination's folder. A failure leaves the
    // destination and item as they were and is returned; once the new item
    // holds the destination name, a failure to remove the old one is only
    // logged (it keeps its "old" name).
    std::optional<PlatformError> replace(const QString& item, const QString& destination) const;

private:
    std::optional<PlatformError> replaceByTwoRenames(const QString& item, const QString& destination) const;
    void removeOld(const QString& old) const;
    void step(ReplaceStep reached) const;
    void log(const QString& message) const;

    const LocalCopyEnvironment& m_environment;
    QString m_category;
};
