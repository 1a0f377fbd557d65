#pragma once

#include <QString>

// Hidden temporary items beside a local item, in its own folder, so that a
// rename between the two never crosses a volume.
class LocalSiblings
{
public:
    // The staging copy that will replace an existing destination.
    static inline const QString replaceTag = QStringLiteral("replace");
    // A previous item parked aside while its replacement is renamed in.
    static inline const QString oldTag = QStringLiteral("old");

    // "<folder>/.qm-<tag>-<8 hex digits of a fresh UUID>-<name>"; touches nothing on disk.
    static QString siblingPath(const QString& path, const QString& tag);
};
