#pragma once

#include <QString>

// Removes a local item with everything below it. Links are removed, never
// followed, so a link inside a tree cannot lead the removal outside it.
class TreeRemover
{
public:
    // Throws PlatformException with the first failure and the path it is
    // about; what was removed before it stays removed.
    static void remove(const QString& path);

    // The same, ignoring failures: the clean-up of our own partial work.
    static void removeQuietly(const QString& path) noexcept;
};
