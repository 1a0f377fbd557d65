#pragma once

#include <QString>

struct stat;

// Carries a source item's metadata to its copy: its user extended attributes
// (tags, partial-file identities and every other "user." name), its
// modification date and its permission bits with owner read and write added,
// and owner execute on folders, so the copy stays usable by its owner.
//
// Owner and group are not copied, and Linux cannot set a creation date. The
// set-user-ID and set-group-ID bits are dropped: the copy belongs to whoever
// copies, and root copying a user's file must not mint a set-user-ID root
// program.
//
// Nothing here fails: each part is tried on its own and a refusal leaves
// that part as it was.
class LocalMetadata
{
public:
    // Links followed on both sides, as the copy follows them.
    static void applySourceMetadata(const QString& from, const QString& to);

    // The same for open items; sourceStatus is the source's fstat.
    static void apply(int sourceFd, const struct stat& sourceStatus, int destinationFd);

    // A copied symbolic link keeps the link's own modification date; Linux
    // keeps no modes or user attributes on links.
    static void applyToLink(const struct stat& sourceStatus, const QString& to);
};
