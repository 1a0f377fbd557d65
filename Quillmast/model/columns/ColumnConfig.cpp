/*
 * Converts the column list to and from the JSON kept in the user defaults. Encoding writes one
 * object per column in list order; decoding checks each object through decodeOne() and gives up on
 * the whole list at the first one that does not fit.
 */
#include "Quillmast/model/columns/ColumnConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace {

// These keys are part of the stored format: after a rename, decodeOne() would reject lists saved
// earlier.
const QString kColumn = QStringLiteral("column");
const QString kIsVisible = QStringLiteral("isVisible");
const QString kWidth = QStringLiteral("width");

std::optional<ColumnConfig> decodeOne(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue column = object.value(kColumn);
    const QJsonValue isVisible = object.value(kIsVisible);
    const QJsonValue width = object.value(kWidth);
    if (!column.isString() || !isVisible.isBool() || !width.isDouble())
        return std::nullopt;
    const std::optional<FileColumn> kind = fileColumnFromRaw(column.toString());
    if (!kind)
        return std::nullopt;
    return ColumnConfig{*kind, isVisible.toBool(), width.toDouble()};
}

}  // namespace

ColumnConfig ColumnConfig::make(FileColumn column, bool isVisible, std::optional<double> width)
{
    return ColumnConfig{column, isVisible, width.value_or(defaultWidth(column))};
}

QByteArray ColumnConfig::encodeList(const QList<ColumnConfig>& configs)
{
    QJsonArray array;
    for (const ColumnConfig& config : configs) {
        array.append(QJsonObject{
            {kColumn, toRaw(config.column)},
            {kIsVisible, config.isVisible},
            {kWidth, config.width},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// An empty array is valid and gives an empty list, which differs from nothing. One bad entry among
// fifteen discards all fifteen, so a caller does not get a partial list.
std::optional<QList<ColumnConfig>> ColumnConfig::decodeList(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ColumnConfig> configs;
    for (const QJsonValue& value : document.array()) {
        const std::optional<ColumnConfig> config = decodeOne(value);
        if (!config)
            return std::nullopt;
        configs.append(*config);
    }
    return configs;
}

// GoogleTest calls a function of this name and signature to print a value in a failed assertion.
void PrintTo(const ColumnConfig& config, std::ostream* os)
{
    *os << toRaw(config.column).toStdString() << (config.isVisible ? " shown " : " hidden ") << config.width;
}
