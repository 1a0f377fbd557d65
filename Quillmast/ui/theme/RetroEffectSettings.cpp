/*
 * Converts the settings to and from JSON by walking two tables that pair a key with a pointer to
 * member, so writing and reading share the same names. The font name, the one string, is handled
 * separately after the tables. Both directions give a whole result or none.
 */
#include "Quillmast/ui/theme/RetroEffectSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <ostream>

namespace {

struct BoolField
{
    const char* name;
    bool RetroEffectSettings::*member;
};

struct NumberField
{
    const char* name;
    double RetroEffectSettings::*member;
};

// A new bool field needs a row here, and a new double one in numberFields; without it the field is
// neither written nor read, though operator== still compares it. Renaming a key makes records
// stored under the old name unreadable.
constexpr BoolField boolFields[] = {
    {"scanlines", &RetroEffectSettings::scanlines},
    {"useDOSFont", &RetroEffectSettings::useDOSFont},
    {"blinkingCursor", &RetroEffectSettings::blinkingCursor},
    {"boxDrawingBorders", &RetroEffectSettings::boxDrawingBorders},
    {"crtCurvature", &RetroEffectSettings::crtCurvature},
    {"phosphorGlow", &RetroEffectSettings::phosphorGlow},
    {"colorBleeding", &RetroEffectSettings::colorBleeding},
    {"screenFlicker", &RetroEffectSettings::screenFlicker},
};

constexpr NumberField numberFields[] = {
    {"scanlineIntensity", &RetroEffectSettings::scanlineIntensity},
    {"cursorBlinkRate", &RetroEffectSettings::cursorBlinkRate},
    {"curvatureIntensity", &RetroEffectSettings::curvatureIntensity},
    {"glowIntensity", &RetroEffectSettings::glowIntensity},
    {"flickerIntensity", &RetroEffectSettings::flickerIntensity},
};

const QString fontNameKey = QStringLiteral("dosFontName");

}  // namespace

// Starts from the defaults, so the DOS font, blinking cursor and box-drawing borders are on
// without being set here.
RetroEffectSettings RetroEffectSettings::fullRetro()
{
    RetroEffectSettings settings;
    settings.scanlines = true;
    settings.scanlineIntensity = 0.4;
    settings.crtCurvature = true;
    settings.curvatureIntensity = 0.15;
    settings.phosphorGlow = true;
    settings.glowIntensity = 0.3;
    settings.colorBleeding = true;
    settings.screenFlicker = true;
    settings.flickerIntensity = 0.03;
    return settings;
}

std::optional<QByteArray> RetroEffectSettings::toJson() const
{
    QJsonObject object;
    for (const BoolField& field : boolFields)
        object.insert(QLatin1String(field.name), this->*field.member);
    for (const NumberField& field : numberFields) {
        const double value = this->*field.member;
        // Qt would write NaN or infinity as null, which fromJson then rejects as not a number, so
        // the failure is reported here instead.
        if (!std::isfinite(value))
            return std::nullopt;
        object.insert(QLatin1String(field.name), value);
    }
    object.insert(fontNameKey, dosFontName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<RetroEffectSettings> RetroEffectSettings::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that does not parse gives a null document, so this one test covers broken and empty
    // input as well as a top-level array.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RetroEffectSettings settings;
    for (const BoolField& field : boolFields) {
        const QJsonValue value = object.value(QLatin1String(field.name));
        // A missing key reads as undefined and fails here too. Nothing is converted: 1 or "true"
        // is not accepted for true.
        if (!value.isBool())
            return std::nullopt;
        settings.*field.member = value.toBool();
    }
    for (const NumberField& field : numberFields) {
        const QJsonValue value = object.value(QLatin1String(field.name));
        // Checks the kind, not the range, so a negative or very large number is kept as it is.
        if (!value.isDouble())
            return std::nullopt;
        settings.*field.member = value.toDouble();
    }
    const QJsonValue fontName = object.value(fontNameKey);
    if (!fontName.isString())
        return std::nullopt;
    settings.dosFontName = fontName.toString();
    return settings;
}

// GoogleTest picks up this overload to show a record as JSON in its messages; one with a NaN or
// infinite number prints as the fallback text.
void PrintTo(const RetroEffectSettings& settings, std::ostream* out)
{
    *out << settings.toJson().value_or("(not finite)").toStdString();
}
