/*
 * Maps the archive formats to their stored names, menu titles and file extensions. The switches
 * have no default case, so a compiler can point out a format that lacks a text.
 */
#include "TessalCore/archive/ArchiveFormat.h"

namespace ArchiveFormats {

QList<ArchiveFormat> allCases()
{
    using F = ArchiveFormat;
    // fromRawValue searches this list, so a new format left out here would not be recognized from
    // its text either.
    return {F::zip, F::tarGz, F::tarBz2, F::tar, F::sevenZip, F::rar};
}

QString rawValue(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::zip: return QStringLiteral("zip");
    case ArchiveFormat::tarGz: return QStringLiteral("tar.gz");
    case ArchiveFormat::tarBz2: return QStringLiteral("tar.bz2");
    case ArchiveFormat::tar: return QStringLiteral("tar");
    case ArchiveFormat::sevenZip: return QStringLiteral("7z");
    case ArchiveFormat::rar: return QStringLiteral("rar");
    }
    return {};
}

std::optional<ArchiveFormat> fromRawValue(const QString& text)
{
    // Comparing against rawValue keeps both directions in step: "7z" gives sevenZip, while "7Z"
    // gives nothing.
    for (ArchiveFormat format : allCases()) {
        if (rawValue(format) == text)
            return format;
    }
    return std::nullopt;
}

QString displayName(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::zip: return QStringLiteral("ZIP Archive");
    case ArchiveFormat::tarGz: return QStringLiteral("Gzipped Tar Archive");
    case ArchiveFormat::tarBz2: return QStringLiteral("Bzip2 Tar Archive");
    case ArchiveFormat::tar: return QStringLiteral("Tar Archive");
    case ArchiveFormat::sevenZip: return QStringLiteral("7-Zip Archive");
    case ArchiveFormat::rar: return QStringLiteral("RAR Archive");
    }
    return {};
}

QString fileExtension(ArchiveFormat format)
{
    return rawValue(format);
}

bool canCreate(ArchiveFormat format)
{
    // ArchiveOperations can unpack RAR but has no operation that writes it.
    return format != ArchiveFormat::rar;
}

}  // namespace ArchiveFormats
