#pragma once

#include <QStyledItemDelegate>

// The rows of the settings search results: 22 pixels high, or the font's
// line with the style's margins where that is taller.
class SearchResultRowDelegate : public QStyledItemDelegate
{
public:
    static constexpr int rowHeight = 22;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
