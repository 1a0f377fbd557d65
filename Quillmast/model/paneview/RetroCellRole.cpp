/*
 * Tests an item's properties in a fixed order and returns the first match, so an executable
 * symlink is reported as executable.
 */
#include "Quillmast/model/paneview/RetroCellRole.h"

#include "TessalCore/core/FileItem.h"

RetroCellRole retroCellRole(const FileItem& item, bool isSelected, bool isCursor)
{
    if (isSelected)
        return RetroCellRole::selected;
    if (isCursor)
        return RetroCellRole::cursor;
    // Tested before the permission bits, because directories usually carry execute bits too.
    if (item.isDirectory())
        return RetroCellRole::directory;
    if (item.posixPermissions() & 0111)
        return RetroCellRole::executable;
    if (item.isSymlink())
        return RetroCellRole::symlink;
    return RetroCellRole::plain;
}
