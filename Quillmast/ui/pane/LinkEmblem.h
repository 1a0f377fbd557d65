#pragma once

#include <QIcon>
#include <QPixmap>

// The mark of a symbolic link: the icon theme's "emblem-symbolic-link", or
// a drawn arrow where the theme has none, in the lower right quarter of
// an item's icon, so a link to a folder no longer passes for the folder.
// Marked icons are kept for the life of the process. GUI thread only.
class LinkEmblem
{
public:
    static QIcon over(const QIcon& icon);
    static QPixmap over(const QPixmap& picture);
    // The emblem alone at side pixels.
    static QPixmap emblem(int side);
};
