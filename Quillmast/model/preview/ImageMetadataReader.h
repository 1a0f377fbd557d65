#pragma once

#include "Quillmast/model/preview/ImageMetadata.h"

#include <QByteArray>
#include <QString>

// Reads the EXIF and GPS data of an image file through Exiv2. Damaged or
// unknown files give empty metadata; nothing throws and nothing is logged.
// Thread-safe.
class ImageMetadataReader
{
public:
    static ImageMetadata read(const QString& path);
    static ImageMetadata readBytes(const QByteArray& bytes);
};
