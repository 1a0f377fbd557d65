#pragma once

#include <QList>
#include <QString>

#include <optional>

// The colour a saved connection is marked with in the sidebar; the raw value
// is the stored text.
enum class ConnectionColorLabel {
    red,
    orange,
    yellow,
    green,
    blue,
    purple,
    gray,
};

namespace connection_color_label {

QString toRaw(ConnectionColorLabel label);
std::optional<ConnectionColorLabel> fromRaw(const QString& raw);
// The raw value with its first character upper-cased: "Red".
QString displayName(ConnectionColorLabel label);
// Every label in declaration order.
const QList<ConnectionColorLabel>& allCases();

}  // namespace connection_color_label
