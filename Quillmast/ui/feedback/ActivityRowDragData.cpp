/*
 * Fills a drag's data with the row number and a guarded pointer to its source list.
 */
#include "Quillmast/ui/feedback/ActivityRowDragData.h"

#include <QWidget>

ActivityRowDragData::ActivityRowDragData(const QWidget& list, int row)
    : m_list(&list)
{
    setData(rowType, QByteArray::number(row));
}
