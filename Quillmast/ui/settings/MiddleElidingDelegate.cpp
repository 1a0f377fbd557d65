/*
 * Lets the base class fill the option first, then sets middle eliding over the view's mode.
 */
#include "Quillmast/ui/settings/MiddleElidingDelegate.h"

void MiddleElidingDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}
