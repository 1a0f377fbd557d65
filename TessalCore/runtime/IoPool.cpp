#include "TessalCore/runtime/IoPool.h"

#include <cstdio>
#include <cstdlib>

#include <QThreadPool>

QThreadPool* ioPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("com.quillmast.io"));
        p->setMaxThreadCount(48);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

void settleIoPoolBeforeExit(int code, std::chrono::milliseconds grace)
{
    if (ioPool()->waitForDone(int(grace.count())))
        return;
    std::fflush(nullptr);
    std::_Exit(code);
}
