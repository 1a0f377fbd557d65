/*
 * Maps each archive kind to its suffix, menu text, tool name and command line, by lookups that
 * keep no state. fromRawValue() searches allCases(), so a kind missing from that list cannot be
 * read back from its text.
 */
#include "TessalCore/sftp/RemoteArchiveCreateFormat.h"

namespace RemoteArchiveCreateFormats {

QList<RemoteArchiveCreateFormat> allCases()
{
    using F = RemoteArchiveCreateFormat;
    return {F::tarGz, F::tarBz2, F::tarXz, F::zip};
}

QString rawValue(RemoteArchiveCreateFormat format)
{
    // Without a default, a compiler can warn about a kind that has no case; the empty string below
    // is for values outside the enum.
    switch (format) {
    case RemoteArchiveCreateFormat::tarGz: return QStringLiteral("tar.gz");
    case RemoteArchiveCreateFormat::tarBz2: return QStringLiteral("tar.bz2");
    case RemoteArchiveCreateFormat::tarXz: return QStringLiteral("tar.xz");
    case RemoteArchiveCreateFormat::zip: return QStringLiteral("zip");
    }
    return {};
}

std::optional<RemoteArchiveCreateFormat> fromRawValue(const QString& text)
{
    for (RemoteArchiveCreateFormat format : allCases()) {
        if (rawValue(format) == text)
            return format;
    }
    return std::nullopt;
}

QString displayName(RemoteArchiveCreateFormat format)
{
    switch (format) {
    case RemoteArchiveCreateFormat::tarGz: return QStringLiteral(".tar.gz (gzip \u2014 works everywhere)");
    case RemoteArchiveCreateFormat::tarBz2: return QStringLiteral(".tar.bz2 (bzip2 \u2014 smaller, slower)");
    case RemoteArchiveCreateFormat::tarXz: return QStringLiteral(".tar.xz (xz \u2014 smallest, slowest)");
    case RemoteArchiveCreateFormat::zip: return QStringLiteral(".zip (needs zip on the server)");
    }
    return {};
}

QString archiverName(RemoteArchiveCreateFormat format)
{
    // Anything but zip counts as tar, so a new kind with another tool needs a branch of its own.
    return format == RemoteArchiveCreateFormat::zip ? QStringLiteral("zip") : QStringLiteral("tar");
}

// The f of tar takes the next word as the archive, so name must follow the letters directly. For
// zip, q silences the listing, r descends into folders and y stores symbolic links as links
// instead of their targets.
QString command(RemoteArchiveCreateFormat format, const QString& name, const QString& items)
{
    switch (format) {
    case RemoteArchiveCreateFormat::tarGz:
        return QStringLiteral("tar -czf ") + name + QStringLiteral(" -- ") + items;
    case RemoteArchiveCreateFormat::tarBz2:
        return QStringLiteral("tar -cjf ") + name + QStringLiteral(" -- ") + items;
    case RemoteArchiveCreateFormat::tarXz:
        return QStringLiteral("tar -cJf ") + name + QStringLiteral(" -- ") + items;
    case RemoteArchiveCreateFormat::zip:
        return QStringLiteral("zip -qry ") + name + QStringLiteral(" -- ") + items;
    }
    return {};
}

}  // namespace RemoteArchiveCreateFormats
