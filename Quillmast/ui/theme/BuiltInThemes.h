#pragma once

#include <QList>
#include <QString>

#include <memory>

class Theme;

// The themes that ship with the application, in menu and cycling order:
// Modern, Paper, Bridge, Cobalt Commander, Nightjar Commander.
namespace BuiltInThemes {

// The theme a new installation starts with.
inline const QString modernId = QStringLiteral("modern");

// A new value of each, in that order.
QList<std::shared_ptr<const Theme>> all();
QStringList ids();
// A new value of the built-in theme with that id; null for any other id.
std::shared_ptr<const Theme> make(const QString& id);

}  // namespace BuiltInThemes
