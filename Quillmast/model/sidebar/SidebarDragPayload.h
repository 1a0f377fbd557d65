#pragma once

#include "Quillmast/model/sidebar/SidebarSection.h"

#include <QString>

#include <optional>

class QMimeData;
class SidebarItem;

// What a dragged sidebar row carries: its id text under a private MIME
// type. The id's prefix names the section it may be reordered in.
namespace SidebarDragPayload {

inline const QString mimeType = QStringLiteral("application/x-quillmast-sidebar-item");

// Bookmarks for "bookmark-", Recent Folders for "recent-", none for any other text.
std::optional<SidebarSection> kindOf(const QString& id);
// Only bookmark and recent-folder rows can be dragged.
bool canDrag(const SidebarItem& item);
// The drag data of a row that can be dragged; null for any other.
QMimeData* mimeDataFor(const SidebarItem& item);
// The id a drag carries; none when it carries none (a drag from elsewhere).
std::optional<QString> idIn(const QMimeData& data);

}  // namespace SidebarDragPayload
