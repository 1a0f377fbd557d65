/*
 * Turns any exception from FileItem::from into an empty result, so callers test the optional
 * instead of catching.
 */
#include "Quillmast/model/search/ListedItem.h"

#include "Quillmast/model/alerts/UserFacingError.h"
#include "Quillmast/model/search/SearchLog.h"

std::optional<FileItem> ListedItem::at(const QString& path)
{
    try {
        return FileItem::from(path);
    } catch (...) {
        qCDebug(lcSearch) << "passed over:" << path << UserFacingError::ofCurrent().description;
        return std::nullopt;
    }
}
