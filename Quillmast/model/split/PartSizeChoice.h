#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The part sizes the split dialog offers and how its choice becomes a byte
// count or the message that refuses it.
class PartSizeChoice
{
public:
    struct Preset
    {
        QString label;
        // -1 for "Custom…": the size comes from the custom field.
        qint64 bytes;
    };

    static const QList<Preset>& presets();
    // "100 MB".
    static constexpr int defaultPreset = 1;

    // The part size for the preset at index, or for a custom number of
    // megabytes: a decimal whole number with an optional sign between
    // spaces and tabs. Anything else counts as 0.
    static qint64 partSize(int presetIndex, const QString& customText);

    // The part size to split a file of fileSize bytes with, or the warning
    // that refuses it.
    static std::variant<qint64, QString> check(qint64 partSize, qint64 fileSize);
};
