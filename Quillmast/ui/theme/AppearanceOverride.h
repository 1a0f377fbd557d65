#pragma once

#include <QString>

#include <optional>

// The user's light or dark choice, stored by its raw text. A theme that asks
// for a look of its own wins over it.
enum class AppearanceOverride { system, light, dark };

QString toRaw(AppearanceOverride value);
// Absent for any text but "system", "light" and "dark".
std::optional<AppearanceOverride> appearanceOverrideFromRaw(const QString& raw);
