#pragma once

#include <QStyledItemDelegate>

// Draws the sidebar's section headings (the title in upper case, small and
// semibold, in the secondary text colour) and its rows: a 16-pixel icon
// 4 pixels in (18 for a connection inside a group), the label 6 pixels after
// it, a device's free space in smaller secondary text and its eject button, a tag's circle
// (outlined when the tag has no colour) and a connection's colour dot.
class SidebarRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the icon of a row starts, from the cell's leading edge.
    static int iconInset(const QModelIndex& index);
    // The 14-pixel circle of a tag; an invalid colour strokes an outline.
    static QPixmap tagImage(const QColor& color, const QColor& outline);
    // Where the eject button of an ejectable device row sits in its cell.
    static QRect ejectButtonRect(const QRect& cell);
    // The row's icon: its symbol's theme icon, or a folder's.
    static QIcon rowIcon(const QModelIndex& index);
    // The row's name on its one line, as every other view shows the name.
    static QString shownName(const QModelIndex& index);
};
