#pragma once

#include "Quillmast/model/preview/ImageMetadata.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// A picture decoded for the preview, bounded in size, with what its file
// tells of itself. Loaded off the GUI thread.
struct PreviewImage
{
    static constexpr double minimumBound = 400;
    // The widest the picture is drawn, in points.
    static constexpr int maximumWidth = 264;

    QImage image;
    // The full picture's size, when the file states it.
    std::optional<QSize> pixelSize;
    QString colorModel;
    int bitDepth = 0;
    bool hasAlpha = false;
    QString colorProfile;
    ImageMetadata metadata;

    // The larger side's bound for a content area of this width: its width
    // less 16, times the scale, at least 400.
    static double thumbnailBound(double contentWidth, double scale);
    // The width the picture is drawn at in a content area of this width,
    // whose vertical scroll bar takes scrollBarRoom of it: 8 points free on
    // either side, at most maximumWidth.
    static int shownWidth(int contentWidth, int scrollBarRoom);
    // Nothing when the file holds no picture Qt can decode. Blocking.
    static std::optional<PreviewImage> load(const QString& path, double maxPixels);
    // "4000 × 3000", or empty.
    QString dimensionText() const;
};
