/*
 * Reads an image's EXIF data with Exiv2 and picks out the camera data and position. Both entry
 * points hand readWith() a function that opens the image; it prepares the library, reads the
 * metadata and passes it to fromExif(). The helpers there return nothing for a tag that is absent
 * or of the wrong type, so one such tag costs only its own field. An exception, by contrast, ends
 * the whole read with empty metadata.
 */
#include "Quillmast/model/preview/ImageMetadataReader.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/preview/PreviewLog.h"
#include "TessalCore/core/PathCodec.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <mutex>

namespace {

void prepare()
{
    static std::once_flag once;
    // The XMP parser's start-up is not thread-safe: done once before any read.
    std::call_once(once, [] {
        // Silences the library's own output; exceptions are logged by readWith() instead.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}

// The result points into exif and is valid only while that lives unchanged. A tag without values
// counts as absent, so callers can read index 0.
const Exiv2::Exifdatum* find(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0)
        return nullptr;
    return &*it;
}

bool isNumber(const Exiv2::Exifdatum& datum)
{
    switch (datum.typeId()) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::unsignedRational:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::signedRational:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: return true;
    default: return false;
    }
}

// Rationals in double precision: toFloat() gives single precision, and
// 1/125 s would read as a little more than 1/125.
std::optional<double> numberAt(const Exiv2::Exifdatum& datum, long index)
{
    double value = 0;
    if (datum.typeId() == Exiv2::unsignedRational || datum.typeId() == Exiv2::signedRational) {
        const Exiv2::Rational ratio = datum.toRational(index);
        // A rational such as 0/0 has no value, and dividing would give NaN or infinity.
        if (ratio.second == 0)
            return std::nullopt;
        value = double(ratio.first) / double(ratio.second);
    } else {
        value = datum.toFloat(index);
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> number(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* datum = find(exif, key);
    if (!datum || !isNumber(*datum))
        return std::nullopt;
    return numberAt(*datum, 0);
}

std::optional<QString> text(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* datum = find(exif, key);
    // Only ASCII tags are taken; toString() would turn a number into text as well.
    if (!datum || datum->typeId() != Exiv2::asciiString)
        return std::nullopt;
    return QString::fromStdString(datum->toString()).trimmed();
}

// Degrees, minutes and seconds as one number of degrees.
std::optional<double> degrees(const Exiv2::ExifData& exif, const char* key)
{
    const Exiv2::Exifdatum* datum = find(exif, key);
    if (!datum || !isNumber(*datum))
        return std::nullopt;
    double value = 0;
    double scale = 1;
    // 40, 26 and 46 add up as 40 + 26/60 + 46/3600, about 40.4461. Missing minutes or seconds
    // count as zero, values after the third are ignored, and one unreadable part drops the whole
    // angle.
    for (long index = 0; index < std::min(datum->count(), 3L); ++index) {
        const std::optional<double> part = numberAt(*datum, index);
        if (!part)
            return std::nullopt;
        value += *part / scale;
        scale *= 60;
    }
    return value;
}

// Dots per inch only where the file states a length: its resolution unit
// is inches (2, and EXIF's default when the tag is absent) or centimetres
// (3); unit 1 makes the resolution a bare aspect ratio.
std::optional<double> dotsPerInch(const Exiv2::ExifData& exif)
{
    const std::optional<double> resolution = number(exif, "Exif.Image.XResolution");
    const std::optional<double> unit = number(exif, "Exif.Image.ResolutionUnit");
    // A missing resolution leaves here too, as nothing, so it can be dereferenced below.
    if (!resolution || !unit || *unit == 2)
        return resolution;
    // 118 dots per centimetre become 299.72 per inch.
    if (*unit == 3)
        return *resolution * 2.54;
    return std::nullopt;
}

ImageMetadata fromExif(const Exiv2::ExifData& exif)
{
    ImageMetadata metadata;
    // Looks for the group and not for particular keys, so hasExif can be true while every field
    // below stays empty.
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.groupName() == "Photo") {
            metadata.hasExif = true;
            break;
        }
    }
    metadata.dateTaken = text(exif, "Exif.Photo.DateTimeOriginal");
    metadata.make = text(exif, "Exif.Image.Make");
    metadata.model = text(exif, "Exif.Image.Model");
    metadata.focalLength = number(exif, "Exif.Photo.FocalLength");
    metadata.fNumber = number(exif, "Exif.Photo.FNumber");
    metadata.exposureTime = number(exif, "Exif.Photo.ExposureTime");
    // The tag can hold several values; the first is used.
    if (const Exiv2::Exifdatum* iso = find(exif, "Exif.Photo.ISOSpeedRatings"); iso && isNumber(*iso))
        metadata.iso = qint64(iso->toLong(0));
    metadata.dpi = dotsPerInch(exif);
    const std::optional<double> latitude = degrees(exif, "Exif.GPSInfo.GPSLatitude");
    const std::optional<double> longitude = degrees(exif, "Exif.GPSInfo.GPSLongitude");
    // One coordinate alone gives no place, so both are needed. The references may be missing: they
    // stay empty here, and coordinatesText() fills in its defaults.
    if (latitude && longitude) {
        ImageMetadata::Position position;
        position.latitude = *latitude;
        position.longitude = *longitude;
        position.latitudeRef = text(exif, "Exif.GPSInfo.GPSLatitudeRef");
        position.longitudeRef = text(exif, "Exif.GPSInfo.GPSLongitudeRef");
        metadata.position = position;
    }
    return metadata;
}

// Takes a function rather than an opened image so that opening happens after prepare() and inside
// the try, where a missing file or unknown format ends as empty metadata.
template <typename Open> ImageMetadata readWith(Open open)
{
    prepare();
    try {
        auto image = open();
        if (!image.get())
            return {};
        image->readMetadata();
        return fromExif(image->exifData());
    } catch (...) {
        qCDebug(lcPreview) << "no metadata:" << UserFacingError::ofCurrent().description;
        return {};
    }
}

}  // namespace

ImageMetadata ImageMetadataReader::read(const QString& path)
{
    return readWith([&] { return Exiv2::ImageFactory::open(PathCodec::encode(path).toStdString()); });
}

ImageMetadata ImageMetadataReader::readBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // The bytes are lent by pointer: the image is opened, read and dropped within readWith(),
    // while the caller's array is still alive.
    return readWith([&] {
        return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                         long(bytes.size()));
    });
}
