/*
 * Builds one pool on first use and returns that same pool from then on.
 */
#include "TessalCore/core/IoPool.h"

#include <QThreadPool>

QThreadPool* ioPool()
{
    // Never deleted: the pool's destructor would wait for running work at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.quillmast.io"));
        p->setMaxThreadCount(48);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}
