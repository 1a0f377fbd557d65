/*
 * Takes the style's own size for a row and raises only its height, to at least rowHeight.
 */
#include "Quillmast/ui/settings/SearchResultRowDelegate.h"

#include <algorithm>

QSize SearchResultRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width(), std::max(natural.height(), rowHeight)};
}
