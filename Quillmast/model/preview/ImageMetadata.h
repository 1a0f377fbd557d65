#pragma once

#include <QString>

#include <optional>

// The camera data and position stored in an image file.
struct ImageMetadata
{
    struct Position
    {
        // Decimal degrees, from degrees, minutes and seconds.
        double latitude = 0;
        double longitude = 0;
        std::optional<QString> latitudeRef;
        std::optional<QString> longitudeRef;
    };

    // Any EXIF key of the photo group exists.
    bool hasExif = false;
    std::optional<QString> dateTaken;
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<double> focalLength;
    std::optional<double> fNumber;
    std::optional<double> exposureTime;
    std::optional<qint64> iso;
    std::optional<double> dpi;
    std::optional<Position> position;

    // "1/125 sec", "2.0 sec"; nothing for a time that has no such text.
    static std::optional<QString> exposureText(double seconds);
    // "12.3456° N, 45.6789° E", "N" and "E" standing in for missing references.
    static QString coordinatesText(const Position& position);
};
