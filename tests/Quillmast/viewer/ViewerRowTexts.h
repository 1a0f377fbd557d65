#pragma once

#include "Quillmast/model/viewer/ViewerRows.h"

#include <QStringList>

namespace test {

// The texts of rows, in order.
inline QStringList textsOf(const QList<ViewerRow>& rows)
{
    QStringList texts;
    for (const ViewerRow& row : rows)
        texts.append(row.text);
    return texts;
}

}  // namespace test
