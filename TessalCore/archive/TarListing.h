#pragma once

#include <QString>

// The keys of a tar or 7z archive's members.
namespace TarListing {

// The member path that names are keyed by: leading "./" and "/" and
// trailing "/" dropped, "." the root (empty). A "#" is part of the name.
QString normalize(const QString& name);

}  // namespace TarListing
