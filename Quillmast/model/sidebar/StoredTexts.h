#pragma once

#include <QStringList>

#include <optional>

class UserDefaults;

// The stored array of texts under key; none when it is absent, not an
// array or holds anything but texts.
std::optional<QStringList> storedTexts(const UserDefaults& defaults, const QString& key);
