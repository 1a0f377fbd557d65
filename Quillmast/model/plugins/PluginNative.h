#pragma once

#include <QString>
#include <QVariantMap>

// The native work behind quill.fs.hash, du and metadata: plain values in and
// out, no scripts. Blocking; run off the GUI thread. Failures of their own
// throw PluginFileError with the text the script's promise is rejected with.
namespace PluginNative {

// The names hash takes, in the order the refusal lists them.
const QStringList& hashAlgorithms();
// Lower-case hexadecimal digest of the file at path, read in 4 MiB chunks;
// an unknown algorithm hashes with SHA-256.
QString hash(const QString& path, const QString& algorithm);
// bytes, files and folders below path (path itself when it is no folder).
// Links are counted, never followed; places in skipped (lower-cased roots)
// and what lies inside them are passed over.
QVariantMap diskUsage(const QString& path, const QStringList& skipped = {});
// What the file answers under the names a desktop index would use, then the
// image properties exiftool finds (run through the runner with a time limit).
QVariantMap metadata(const QString& path);
// The image properties in exiftool's "-json -G1 -n" answer, under the
// prefixes TIFF., Exif., GPS., IPTC. and Image.; none when it reports an error.
QVariantMap imageProperties(const QByteArray& exiftoolJson);

}  // namespace PluginNative
