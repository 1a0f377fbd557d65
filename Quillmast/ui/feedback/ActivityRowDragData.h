#pragma once

#include <QMimeData>
#include <QPointer>

// What a drag of one Activity row carries: the row number as decimal text
// under the private type. A drop in this process gets this very object, so
// it tells which list the row comes from, which no other window or
// application can pretend.
class ActivityRowDragData : public QMimeData
{
    Q_OBJECT

public:
    static inline const QString rowType = QStringLiteral("com.quillmast.activity-row");

    ActivityRowDragData(const QWidget& list, int row);

    const QWidget* list() const { return m_list; }

private:
    QPointer<const QWidget> m_list;
};
