#pragma once

#include "Quillmast/model/columns/FileColumn.h"

#include <QByteArray>
#include <QList>

#include <iosfwd>
#include <optional>

// One column of the list configuration: which, whether shown, how wide (in
// unscaled points).
struct ColumnConfig
{
    FileColumn column = FileColumn::name;
    bool isVisible = true;
    double width = 0;

    // An absent width is the column's default width.
    static ColumnConfig make(FileColumn column, bool isVisible, std::optional<double> width = std::nullopt);

    bool operator==(const ColumnConfig&) const = default;

    // A compact JSON array of {"column", "isVisible", "width"} objects, in
    // list order.
    static QByteArray encodeList(const QList<ColumnConfig>& configs);
    // Nothing unless the data is such an array whose every object has all
    // three members with the right types and a known column raw value; other
    // members are ignored.
    static std::optional<QList<ColumnConfig>> decodeList(const QByteArray& json);
};

void PrintTo(const ColumnConfig& config, std::ostream* os);
