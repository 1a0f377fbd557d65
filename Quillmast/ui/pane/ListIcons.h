#pragma once

#include <QIcon>

class FileItem;
class QColor;

// The small icon of a list row: files by their MIME type from the desktop's
// icon theme (its icon name, then its generic one, then the style's page),
// folders as the theme's folder drawn in the given tint, and a link as what
// it leads to with the link emblem over it. Outside a desktop session Qt
// knows only "hicolor", which holds no types; then the first complete icon
// theme installed serves. Icons are cached for the life of the process. GUI
// thread only.
namespace ListIcons {

QIcon icon(const FileItem& item, const QColor& folderTint);

// Chooses the icon theme once, as described above; every icon taken from
// the theme is made after this.
void ensureIconTheme();

// The icon theme the list draws from.
QString themeName();

}  // namespace ListIcons
