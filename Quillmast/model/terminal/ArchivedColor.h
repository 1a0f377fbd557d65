#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A colour kept as a keyed archive of an NSColor, as Terminal profiles keep
// theirs: RGB, grey or CMYK components, or a catalogue colour with its
// stand-in. Colour spaces are taken as sRGB.
namespace ArchivedColor {

// Six upper-case hexadecimal digits, each component cut to 0...1, times 255
// and truncated; nothing when the data is no archive of a colour.
std::optional<QString> hexCode(const QByteArray& archive);

}  // namespace ArchivedColor
