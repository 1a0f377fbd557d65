#pragma once

#include <QByteArray>

// What "7z i" says about the installed 7z.
namespace SevenZipCodecs {

// Whether the "Codecs:" section of the output lists a RAR codec (a codec
// whose name begins "Rar"). Debian's p7zip-full has none: it lists the RAR
// format but cannot unpack its data.
bool readsRar(const QByteArray& output);

}  // namespace SevenZipCodecs
