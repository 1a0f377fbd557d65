/*
 * Turns the id of a draggable row into drag data and back; the prefix of the id decides both
 * whether a row can be dragged and which section it belongs to.
 */
#include "Quillmast/model/sidebar/SidebarDragPayload.h"

#include "Quillmast/model/sidebar/SidebarItem.h"
#include "TessalCore/core/PathCodec.h"

#include <QMimeData>

namespace SidebarDragPayload {

std::optional<SidebarSection> kindOf(const QString& id)
{
    if (id.startsWith(QLatin1String("bookmark-")))
        return SidebarSection::bookmarks;
    if (id.startsWith(QLatin1String("recent-")))
        return SidebarSection::recentFolders;
    return std::nullopt;
}

bool canDrag(const SidebarItem& item)
{
    return kindOf(item.id()).has_value();
}

QMimeData* mimeDataFor(const SidebarItem& item)
{
    if (!canDrag(item))
        return nullptr;
    // Made without an owner; the caller takes it over.
    auto* data = new QMimeData;
    // The id holds a path, whose bytes need not be UTF-8.
    data->setData(mimeType, PathCodec::encode(item.id()));
    return data;
}

std::optional<QString> idIn(const QMimeData& data)
{
    if (!data.hasFormat(mimeType))
        return std::nullopt;
    // The text is not checked here; the drop rules pass it to kindOf().
    return PathCodec::decode(data.data(mimeType));
}

}  // namespace SidebarDragPayload
