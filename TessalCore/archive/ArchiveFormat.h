#pragma once

#include <QList>
#include <QString>

#include <optional>

// The archive kinds the archive service knows. Each creation and extraction
// has an operation of its own; this names them for menus and file names.
enum class ArchiveFormat { zip, tarGz, tarBz2, tar, sevenZip, rar };

namespace ArchiveFormats {

// In menu order.
QList<ArchiveFormat> allCases();
// "zip", "tar.gz", "tar.bz2", "tar", "7z", "rar": also the file extension.
QString rawValue(ArchiveFormat format);
// Exactly one of the raw values, case included; nothing for any other text.
std::optional<ArchiveFormat> fromRawValue(const QString& text);
// "ZIP Archive", "Gzipped Tar Archive"...
QString displayName(ArchiveFormat format);
// The raw value, without a leading dot.
QString fileExtension(ArchiveFormat format);
// Every format but RAR can be created.
bool canCreate(ArchiveFormat format);

}  // namespace ArchiveFormats
