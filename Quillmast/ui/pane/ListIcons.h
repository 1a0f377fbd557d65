#pragma once

#include <QIcon>

class FileItem;

// The small icon of a list row, from the desktop's icon theme by the item's
// type, with the style's folder and file icons where the theme has none.
// Icons are cached per type name for the life of the process. GUI thread
// only.
namespace ListIcons {

QIcon icon(const FileItem& item);

}  // namespace ListIcons
