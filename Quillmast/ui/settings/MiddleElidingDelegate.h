#pragma once

#include <QStyledItemDelegate>

// Draws its cells cut in the middle, so both ends of a long path stay readable.
class MiddleElidingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
