#pragma once

#include <QString>

// Tells which local files are only placeholders whose data lives with a
// cloud service, and asks for their download. Linux has no such files: the
// standard detector finds none; tests bring their own.
class PlaceholderDetector
{
public:
    virtual ~PlaceholderDetector() = default;

    // False where no file can be a placeholder, so no folder is walked to look.
    virtual bool mayFindAny() const { return true; }

    // A regular file whose data is not on the disk; blocking.
    virtual bool isPlaceholder(const QString& path) const = 0;
    // Starts the download; a refusal is ignored.
    virtual void requestDownload(const QString& path) = 0;

    // The detector of this system.
    static PlaceholderDetector& standard();
};
