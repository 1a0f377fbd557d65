#include "Quillmast/model/pane/ViewSettingsJson.h"

#include <QJsonObject>
#include <QJsonValue>

namespace ViewSettingsJson {

namespace {

// Missing and null both mean "not remembered".
bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

}  // namespace

std::optional<QString> text(const QJsonObject& object, const QString& member, bool& mistyped)
{
    const QJsonValue value = object.value(member);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString()) {
        mistyped = true;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> integer(const QJsonObject& object, const QString& member, bool& mistyped)
{
    const QJsonValue value = object.value(member);
    if (isAbsent(value))
        return std::nullopt;
    // toInteger answers its fallback for a number that is not whole, so two
    // different fallbacks tell a whole number from any other.
    const qint64 number = value.toInteger(0);
    if (!value.isDouble() || number != value.toInteger(1)) {
        mistyped = true;
        return std::nullopt;
    }
    return number;
}

std::optional<bool> flag(const QJsonObject& object, const QString& member, bool& mistyped)
{
    const QJsonValue value = object.value(member);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isBool()) {
        mistyped = true;
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace ViewSettingsJson
