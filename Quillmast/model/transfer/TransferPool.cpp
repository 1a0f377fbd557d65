#include "Quillmast/model/transfer/TransferPool.h"

#include <QThreadPool>

QThreadPool* transferPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.quillmast.transfers"));
        // Far above any simultaneous-transfer setting: a slot waiting on a
        // server must not hold back a merge's inner items.
        p->setMaxThreadCount(32);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}
