#pragma once

#include <QList>
#include <QString>

#include <optional>

// The archive kinds a server can pack with its own tar or zip.
enum class RemoteArchiveCreateFormat { tarGz, tarBz2, tarXz, zip };

namespace RemoteArchiveCreateFormats {

// In menu order.
QList<RemoteArchiveCreateFormat> allCases();
// "tar.gz", "tar.bz2", "tar.xz", "zip": also the archive's suffix.
QString rawValue(RemoteArchiveCreateFormat format);
// Exactly the four raw values; nothing for any other text.
std::optional<RemoteArchiveCreateFormat> fromRawValue(const QString& text);
// The menu text, such as ".tar.gz (gzip — works everywhere)".
QString displayName(RemoteArchiveCreateFormat format);
// "tar" or "zip".
QString archiverName(RemoteArchiveCreateFormat format);
// The archiver's command line. name and items are placed unchanged: the
// caller quotes them for the shell, and writes each name so that it cannot
// pass for an option (tar reads the items after "--", zip reads both the
// archive name and the items after "--" and needs "./" before a name that
// starts with "-").
QString command(RemoteArchiveCreateFormat format, const QString& name, const QString& items);

}  // namespace RemoteArchiveCreateFormats
