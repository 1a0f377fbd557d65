#include "Quillmast/model/terminal/ArchivedColor.h"

#include "TessalCore/plist/KeyedArchive.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A catalogue colour names its stand-in colour; a chain longer than this
// is no colour anyone archived.
constexpr int kMaxStandIns = 4;

using Components = QList<double>;

// Components as the archive writes them: decimal numbers separated by
// spaces, the text ended by a NUL.
std::optional<Components> components(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    QByteArray text = value.toByteArray();
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    Components numbers;
    // simplified() merges runs of spaces, so no empty part arises between numbers. Empty text
    // still yields one empty part, which fails to parse and gives nothing.
    for (const QByteArray& part : text.simplified().split(' ')) {
        bool ok = false;
        const double number = part.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

QString hex(double red, double green, double blue)
{
    const auto channel = [](double value) {
        // Clamping keeps each channel at two digits: 0.5 gives 127.5, cut to 127 and written 7F,
        // while 1.3 gives FF.
        return QStringLiteral("%1").arg(int(std::clamp(value, 0.0, 1.0) * 255), 2, 16, QLatin1Char('0'));
    };
    return (channel(red) + channel(green) + channel(blue)).toUpper();
}

std::optional<QString> fromRgb(const std::optional<Components>& rgb)
{
    // Components after the third are ignored.
    if (!rgb || rgb->size() < 3)
        return std::nullopt;
    return hex(rgb->at(0), rgb->at(1), rgb->at(2));
}

std::optional<QString> fromWhite(const std::optional<Components>& white)
{
    if (!white || white->isEmpty())
        return std::nullopt;
    return hex(white->at(0), white->at(0), white->at(0));
}

std::optional<QString> fromCmyk(const std::optional<Components>& cmyk)
{
    if (!cmyk || cmyk->size() < 4)
        return std::nullopt;
    // Black scales the other inks' remainders: 0, 0.5, 1 with black 0.5 gives 0.5, 0.25, 0, so
    // 7F3F00.
    const double key = 1 - cmyk->at(3);
    return hex((1 - cmyk->at(0)) * key, (1 - cmyk->at(1)) * key, (1 - cmyk->at(2)) * key);
}

std::optional<QString> colorHex(const KeyedArchive& archive, const QVariant& reference, int standIns)
{
    const std::optional<QVariant> object = archive.resolve(reference);
    if (!object || object->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap color = object->toMap();
    if (archive.className(color) != QStringLiteral("NSColor"))
        return std::nullopt;
    switch (color.value(QStringLiteral("NSColorSpace")).toLongLong()) {
    case 1:
    case 2: return fromRgb(components(color.value(QStringLiteral("NSRGB"))));
    case 3:
    case 4: return fromWhite(components(color.value(QStringLiteral("NSWhite"))));
    case 5: return fromCmyk(components(color.value(QStringLiteral("NSCMYK"))));
    case 6:
        if (standIns >= kMaxStandIns)
            return std::nullopt;
        return colorHex(archive, color.value(QStringLiteral("NSColor")), standIns + 1);
    default: break;
    }
    // A colour in a space of its own keeps its components apart.
    const std::optional<Components> values = components(color.value(QStringLiteral("NSComponents")));
    if (values && values->size() >= 3)
        return fromRgb(values);
    return fromWhite(values);
}

}  // namespace

namespace ArchivedColor {

std::optional<QString> hexCode(const QByteArray& data)
{
    const std::optional<KeyedArchive> archive = KeyedArchive::read(data);
    if (!archive)
        return std::nullopt;
    const auto root = archive->topObject();
    if (!root)
        return std::nullopt;
    return colorHex(*archive, *root, 0);
}

}  // namespace ArchivedColor
