#pragma once

#include "TessalCore/core/FileItem.h"

#include <QString>

#include <optional>

namespace ListedItem {

// The item at a path a search listed or a tool printed; none when it is
// gone or unreadable since, which the search passes over (and logs).
std::optional<FileItem> at(const QString& path);

}  // namespace ListedItem
