/*
 * Gives blocking work a shared pool of up to 48 threads, and ends the process when work outlasts a
 * grace period.
 */
#include "TessalCore/runtime/IoPool.h"

#include "TessalCore/runtime/BulkWork.h"

#include <algorithm>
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
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // The second wait gets what the first left over: 1500 of 2000 ms spent leaves 500. It stops at
    // zero because waitForDone() takes -1 as no limit.
    const auto left = [deadline] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    if (ioPool()->waitForDone(int(grace.count())) && waitForBulkWork(left()))
        return;
    std::fflush(nullptr);
    std::_Exit(code);
}
