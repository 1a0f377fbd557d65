#pragma once

#include "TessalCore/platform/UserDefaults.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The text of the settings file: a JSON object whose every value, nested
// ones too, is written as {"type": <tag>, "value": <value>}.
namespace UserDefaultsCodec {

// The type of a value already in stored form (see UserDefaults::set).
UserDefaults::StoredType storedTypeOf(const QVariant& value);
QByteArray encode(const QVariantMap& values);
// Nothing when the bytes are not such an object, however little is wrong:
// the file is then kept aside rather than read in part.
std::optional<QVariantMap> decode(const QByteArray& contents);

}  // namespace UserDefaultsCodec
