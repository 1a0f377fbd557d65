/*
 * Reads a list of texts from the user defaults, all or nothing: one element of another type
 * discards the whole array, while a stored empty array gives an empty list.
 */
#include "Quillmast/model/sidebar/StoredTexts.h"

#include "TessalCore/platform/UserDefaults.h"

#include <QVariant>

std::optional<QStringList> storedTexts(const UserDefaults& defaults, const QString& key)
{
    if (defaults.typeOf(key) != UserDefaults::StoredType::array)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& element : defaults.value(key).toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}
