#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>
#include <optional>

// The options of the CRT-style overlay of the retro themes. The intensities
// are handed to the overlay layers as they are; nothing here clamps them.
// Some fields are kept, compared and stored although no view reads them, so
// a stored record keeps them across versions.
struct RetroEffectSettings
{
    bool scanlines = false;
    double scanlineIntensity = 0.3;
    bool useDOSFont = true;
    QString dosFontName = QStringLiteral("Perfect DOS VGA 437");
    bool blinkingCursor = true;
    double cursorBlinkRate = 2.0;
    bool boxDrawingBorders = true;
    bool crtCurvature = false;
    double curvatureIntensity = 0.1;
    bool phosphorGlow = false;
    double glowIntensity = 0.2;
    bool colorBleeding = false;
    bool screenFlicker = false;
    double flickerIntensity = 0.05;

    // The record used when nothing valid is stored.
    static RetroEffectSettings default_() { return {}; }
    // Every effect on.
    static RetroEffectSettings fullRetro();

    // One JSON object with a member per field, named like the field.
    // Absent when a number is not finite, which JSON cannot express.
    std::optional<QByteArray> toJson() const;
    // Every field must be present with its JSON kind (an integer serves for
    // a number); anything less gives no record, never a partly default one.
    // Members of other names are ignored.
    static std::optional<RetroEffectSettings> fromJson(const QByteArray& json);

    bool operator==(const RetroEffectSettings& other) const = default;
};

void PrintTo(const RetroEffectSettings& settings, std::ostream* out);
