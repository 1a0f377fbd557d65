#pragma once

#include <QString>

#include <optional>

// The freedesktop theme icons of the symbols the default bookmarks carry.
namespace BookmarkIcons {

// Empty for none or an unknown symbol: the icon of the bookmark's path then.
QString themeIconName(const std::optional<QString>& symbol);

}  // namespace BookmarkIcons
